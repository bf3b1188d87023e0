/*
 * Checks where the shared install log lives and the exact layout of its INFO and ERROR lines. Only
 * the bytes appended after a recorded log size are examined.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/log.h"
#include "support/testutil.h"

TEST(Log, FileLivesInCommonDocuments) {
  std::wstring p = UtilFunc::LogFilePath();
  ASSERT_GE(p.size(), 30u);
  EXPECT_EQ(p.substr(p.size() - 26), L"\\TarrowData\\installlog.log");
}

TEST(Log, RecordFormatsAndGbkText) {
  size_t before = testutil::LogSize();
  TLOG_INFO << "开始安装..." << UtilFunc::LogText(L"C:\\x");
  TLOG_ERROR << "MoveFile失败,last error:" << 5;
  std::string tail = testutil::LogTail(before);
  // GBK bytes of the two texts (the sources are compiled into code page 936).
  const std::string info = "\xbf\xaa\xca\xbc\xb0\xb2\xd7\xb0...C:\\x";
  const std::string error = "MoveFile\xca\xa7\xb0\xdc,last error:5";
  // The info text contains '.' and '\\', so regex_replace escapes each before it joins the
  // pattern; the error text has neither. The level name is padded to five characters, so "INFO" is
  // followed by two spaces.
  std::regex line_info(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} INFO  \[trivial\] )" +
                       std::regex_replace(info, std::regex(R"([.\\])"), R"(\$&)") + "\r?\n");
  std::regex line_error(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} ERROR \[trivial\] )" + error + "\r?\n");
  EXPECT_TRUE(std::regex_search(tail, line_info)) << tail;
  EXPECT_TRUE(std::regex_search(tail, line_error)) << tail;
}
