/*
 * Covers the string table loader, the XML reader's success and failure results, and two small
 * helpers for dots names and error codes.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>

#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "common/xmlfile.h"

// The string table lives below the UI framework: the silent paths read it.
TEST(StringTable, LoadsFromTextWithAByteOrderMark) {
  // A leading UTF-8 byte order mark is accepted. An id that is not in the table gives an empty
  // string rather than a failure.
  ASSERT_TRUE(
      LoadStringTableXml("\xEF\xBB\xBF<strings><string id=\"st_a\">A</string>"
                         "<string id=\"st_b\">B b</string></strings>"));
  EXPECT_EQ(GetString(L"st_a"), L"A");
  EXPECT_EQ(GetString(L"st_b"), L"B b");
  EXPECT_EQ(GetString(L"st_missing"), L"");
}

TEST(XmlText, ParseReportsReaderErrors) {
  boost::property_tree::ptree tree;
  EXPECT_TRUE(UtilFunc::ParseXmlDocument("\xEF\xBB\xBF<a x=\"1\"/>", &tree));
  EXPECT_EQ(tree.get<std::string>("a.<xmlattr>.x"), "1");
  // An element that is never closed makes the parse return false.
  EXPECT_FALSE(UtilFunc::ParseXmlDocument("<a>", &tree));
}

TEST(UtilHelpers, DotsNamesAndErrorResults) {
  for (const wchar_t* dots : {L".", L".."}) EXPECT_TRUE(UtilFunc::IsDotsName(dots)) << dots;
  // Only exactly "." and ".." count; longer runs of dots and names that merely start with dots do
  // not.
  for (const wchar_t* name : {L"", L"...", L".a", L"a", L"..a"}) EXPECT_FALSE(UtilFunc::IsDotsName(name)) << name;
  EXPECT_EQ(UtilFunc::ErrorToHresult(ERROR_ACCESS_DENIED), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(UtilFunc::ErrorToHresult(0), E_FAIL);  // a failure without a code is still a failure
}
