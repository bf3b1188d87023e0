/*
 * Checks how skin resources turn text into values: attribute numbers, colours, booleans and lists;
 * the DPI factor and ScaleByDpi rounding; the string table loaded from resources or XML text
 * together with ~ references; and the skin and style registries filled from XML. The string table
 * and the registries are process-wide, so each test reads back what the load it just made left in
 * place, including what stays after a load that fails partway. DpiGuard scopes set a factor and
 * restore 100 on exit.
 */
#include <gtest/gtest.h>

#include <climits>

#include "skinui/attrvalue.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"
#include "skinui/skinfixture.h"
#include "support/testutil.h"

using testutil::Widen;

namespace {

// Sets the DPI factor for one test and puts 100 back.
using DpiGuard = skintest::CDpiScope;

}  // namespace

// Leading blanks are skipped and trailing text such as "px" is ignored, hex is not read, and
// out-of-range numbers clamp to the int32 limits instead of wrapping.
TEST(AttrValue, Integers) {
  struct {
    const char* text;
    int32_t want;
  } cases[] = {{"12", 12},
               {"  -7px", -7},
               {"+3", 3},
               {"abc", 0},
               {"", 0},
               {"0x10", 0},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}};
  // Streaming c.text names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(UtilFunc::AttrToInt(c.text), c.want) << c.text;
}

TEST(AttrValue, ColoursAndBooleans) {
  // A six-digit value gets alpha 0, so 0xFFFFFF becomes 0x00FFFFFF.
  EXPECT_EQ(UtilFunc::AttrToColor("0xFFFFFF"), 0x00FFFFFFu);
  // A trailing blank is accepted, digits without 0x are still read as hex, nine digits clamp to
  // 0xFFFFFFFF, and non-hex text yields 0.
  EXPECT_EQ(UtilFunc::AttrToColor("0xFE3089DC "), 0xFE3089DCu);
  EXPECT_EQ(UtilFunc::AttrToColor("fe000000"), 0xFE000000u);
  EXPECT_EQ(UtilFunc::AttrToColor("0x1FFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(UtilFunc::AttrToColor("zz"), 0u);
  EXPECT_TRUE(UtilFunc::AttrToBool("TRUE"));
  EXPECT_TRUE(UtilFunc::AttrToBool("true"));
  // Only the exact word true, in either case, counts: a trailing blank, a misspelling, "yes" or
  // "1" are all false.
  for (const char* f : {"yes", "1", "ture", "true ", ""}) EXPECT_FALSE(UtilFunc::AttrToBool(f)) << f;
}

TEST(AttrValue, IntLists) {
  int32_t v[4] = {9, 9, 9, 9};
  // The return value is the count of numbers read, and slots past that count keep their earlier
  // contents, so v[2] is still 9.
  EXPECT_EQ(UtilFunc::ParseIntList("10,20", 4, v), 2);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 20);
  EXPECT_EQ(v[2], 9);
  int32_t w[2] = {0, 0};
  EXPECT_EQ(UtilFunc::ParseIntList("1, 2", 2, w), 2);  // %d skips blanks before a number
  EXPECT_EQ(UtilFunc::ParseIntList("1 ,2", 2, w), 1);  // but a comma must follow at once
  // Saturating arithmetic stops at the int32 limits rather than overflowing.
  EXPECT_EQ(UtilFunc::SatAdd(INT32_MAX, 5), INT32_MAX);
  EXPECT_EQ(UtilFunc::SatSub(INT32_MIN, 5), INT32_MIN);
}

TEST(Dpi, FactorFromLogicalDpi) {
  struct {
    int dpi, percent;
    bool scaled;
  } cases[] = {{96, 100, false}, {108, 100, false}, {109, 125, true}, {120, 125, true}, {132, 125, true},
               {144, 150, true}, {168, 150, true},  {169, 200, true}, {192, 200, true}, {72, 125, true}};
  for (const auto& c : cases) {
    DpiScale s = DpiScaleFromLogPixels(c.dpi);
    EXPECT_EQ(s.Percent, c.percent) << c.dpi;
    EXPECT_EQ(s.Scaled, c.scaled) << c.dpi;
  }
}

// Results round half away from zero: at 125, 10 gives 12.5 and then 13, -10 gives -13, and 5 gives
// 6.25 and then 6; at 150, 7 gives 10.5 and then 11. Extreme inputs saturate.
TEST(Dpi, ScaleRoundsHalfAwayAndSaturates) {
  EXPECT_EQ(ScaleByDpi(10), 10);
  {
    // The guard ends at the closing brace, putting 100 back before the 150 guard below.
    DpiGuard g(125);
    EXPECT_EQ(ScaleByDpi(10), 13);
    EXPECT_EQ(ScaleByDpi(-10), -13);
    EXPECT_EQ(ScaleByDpi(5), 6);
    EXPECT_EQ(ScaleByDpi(INT32_MAX), INT32_MAX);
    EXPECT_EQ(ScaleByDpi(INT32_MIN), INT32_MIN);
  }
  DpiGuard g(150);
  EXPECT_EQ(ScaleByDpi(7), 11);
}

TEST(StringTable, FromResourceKeepsSpacesAndNonAscii) {
  // This expects that no table has been loaded earlier in the process.
  EXPECT_TRUE(GetString(L"apptitle").empty());  // nothing before loading
  ASSERT_TRUE(LoadStringTable());
  // Widen turns the UTF-8 literal into a wide string, which checks that non-ASCII text survives
  // the load.
  EXPECT_EQ(GetString(L"apptitle"), Widen(u8"Tarrow 安装"));
  EXPECT_EQ(GetString(L"spaced"), L"trailing ");
  EXPECT_EQ(GetString(L"nosuchid"), L"");
}

TEST(StringTable, LaterEntryWinsAndErrorsStopTheLoad) {
  // Two entries with the same id load successfully, and the later value replaces the earlier one.
  EXPECT_TRUE(LoadStringTableXml("<strings><string id=\"dup\">a</string><string id=\"dup\">b</string></strings>"));
  EXPECT_EQ(GetString(L"dup"), L"b");
  // An entry without id stops the load; earlier entries stay, later are not read.
  EXPECT_FALSE(LoadStringTableXml(
      "<strings><string id=\"s1\">one</string><string>x</string><string id=\"s2\">two</string></strings>"));
  EXPECT_EQ(GetString(L"s1"), L"one");
  EXPECT_EQ(GetString(L"s2"), L"");
  // A comment directly under the root is an entry without id.
  EXPECT_FALSE(LoadStringTableXml("<strings><!-- c --><string id=\"s3\">3</string></strings>"));
  EXPECT_EQ(GetString(L"s3"), L"");
  // An empty root, a wrong root name and an unclosed document each make the load fail.
  EXPECT_FALSE(LoadStringTableXml("<strings></strings>"));
  EXPECT_FALSE(LoadStringTableXml("<other><string id=\"s4\">4</string></other>"));
  EXPECT_FALSE(LoadStringTableXml("<strings><string id=\"s5\">5</string>"));
  EXPECT_FALSE(LoadStringTable(GetModuleHandleW(L"kernel32.dll")));  // module without the document
}

TEST(StringTable, References) {
  ASSERT_TRUE(LoadStringTable());
  // Text without ~ comes back unchanged; otherwise the part after ~ is looked up, anything before
  // the ~ is dropped, and an unknown id gives an empty string.
  EXPECT_EQ(ResolveStringRef(L"plain text"), L"plain text");
  EXPECT_EQ(ResolveStringRef(L"~apptitle"), GetString(L"apptitle"));
  EXPECT_EQ(ResolveStringRef(L"junk~apptitle"), GetString(L"apptitle"));
  EXPECT_EQ(ResolveStringRef(L"~missing_id"), L"");
}

TEST(Skins, AttributesAndRegistry) {
  // t_b covers fallbacks: an unknown rendertype ends up as kSingle and "yes" is not true; t_c
  // gives 9CellParams only two values, so P[2] onward stays 0.
  ASSERT_TRUE(LoadSkinsXml(
      "<skins>"
      "<skin id=\"t_a\" statecount=\"4\" rendertype=\"9cell\" horizonal=\"TRUE\" 9CellParams=\"3,3,3,3,3,3,3,3,9\"/>"
      "<skin id=\"t_b\" rendertype=\"wavy\" horizonal=\"yes\" 3CellHeadWidth=\"5\" 3CellTailWidth=\"6\" type=\"GIF\"/>"
      "<skin id=\"t_c\" 9CellParams=\"10,20\"/>"
      "</skins>"));
  CSWSkin* a = FindSkin("t_a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->statecount, 4);
  EXPECT_EQ(a->rendertype, CSWSkin::kNineCell);
  EXPECT_TRUE(a->horizonal);
  for (int32_t p : a->P) EXPECT_EQ(p, 3);
  CSWSkin* b = FindSkin("t_b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rendertype, CSWSkin::kSingle);
  EXPECT_FALSE(b->horizonal);
  EXPECT_EQ(b->HeadWidth3Cell, 5);
  EXPECT_EQ(b->TailWidth3Cell, 6);
  EXPECT_EQ(b->type, L"GIF");
  CSWSkin* c = FindSkin("t_c");
  EXPECT_EQ(c->P[0], 10);
  EXPECT_EQ(c->P[1], 20);
  EXPECT_EQ(c->P[2], 0);
  // Lookup is exact: an id differing only in case is not found.
  EXPECT_EQ(FindSkin("T_A"), nullptr);  // byte-wise, case-sensitive
  // Attribute names are matched case-sensitively as well, so "Statecount" is rejected.
  EXPECT_FALSE(a->SetAttribute("Statecount", "2"));
}

TEST(Skins, EntryWithoutIdStopsTheLoad) {
  // t_d is stored before the entry without an id ends the load, so t_e is never read.
  EXPECT_FALSE(LoadSkinsXml("<skins><skin id=\"t_d\"/><skin imgsrc=\"1\"/><skin id=\"t_e\" imgsrc=\"0\"/></skins>"));
  EXPECT_EQ(FindSkin("t_e"), nullptr);
  // An entry with an id but no other attribute is fine; one without any attribute is not.
  EXPECT_NE(FindSkin("t_d"), nullptr);
  EXPECT_FALSE(LoadSkinsXml("<skins><skin/></skins>"));
  // Duplicate id: the later entry replaces the earlier.
  EXPECT_TRUE(LoadSkinsXml("<skins><skin id=\"t_f\" statecount=\"2\"/><skin id=\"t_f\" statecount=\"3\"/></skins>"));
  EXPECT_EQ(FindSkin("t_f")->statecount, 3);
}

TEST(Styles, AttributesAndRegistry) {
  // FontSize "abc" reads as 0 through the integer rule; t_s2, which sets no FontSize, keeps 12.
  ASSERT_TRUE(LoadStylesXml(
      "<styles>"
      "<style id=\"t_s1\" FontSize=\"abc\" HAlign=\"center\" VAlign=\"bottom\" NormalTextColor=\"0xFFFFFF\""
      " HoverTextColor=\"0xFE3089DC \" HoverFontStyle=\"4\"/>"
      "<style id=\"t_s2\" HAlign=\"right\" VAlign=\"top\"/>"
      "</styles>"));
  CSWStyle* s = FindStyle("t_s1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FontSize, 0);
  // HAlign "center" gives 0, "right" gives 2, and VAlign "bottom" and "top" give 2 and 0.
  EXPECT_EQ(s->HAlign, 0);
  EXPECT_EQ(s->VAlign, 2);
  EXPECT_EQ(s->NormalTextColor, 0x00FFFFFFu);
  EXPECT_EQ(s->HoverTextColor, 0xFE3089DCu);
  EXPECT_EQ(s->HoverFontStyle, 4);
  CSWStyle* s2 = FindStyle("t_s2");
  EXPECT_EQ(s2->HAlign, 2);
  EXPECT_EQ(s2->VAlign, 0);
  EXPECT_EQ(s2->FontSize, 12);
  // Attribute values are not ids, so "center" finds no style.
  EXPECT_EQ(FindStyle("center"), nullptr);
}

TEST(Styles, FromResources) {
  // These values come from the style resource built into the test module.
  ASSERT_TRUE(LoadStyles());
  ASSERT_NE(FindStyle("rc_text"), nullptr);
  EXPECT_EQ(FindStyle("rc_text")->FontSize, 14);
  EXPECT_EQ(FindStyle("rc_text")->HAlign, 1);
}
