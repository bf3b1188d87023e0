/*
 * Checks the layout loader and the control tree built from it: how nested positions are scaled and
 * turned into absolute rectangles, which tags, attributes and documents the loader accepts, and
 * how the tree hit-tests, paints, links buddies and steps a control through its states. Most tests
 * load into a bare CSWView; the last uses CTestHost so a button's commands and notifications reach
 * a real owner window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "skinui/dpiscale.h"
#include "skinui/recordsurface.h"
#include "skinui/resdoc.h"
#include "skinui/swwidgets.h"
#include "skinui/testhost.h"
#include "skinui/skinfixture.h"

namespace {

using DpiGuard = skintest::CDpiScope;

// Wraps controls in the window and view elements the loader requires; the view attributes are a
// parameter so a test can move the view and see every child move with it.
std::string Layout(const std::string& body, const std::string& viewAttrs = "pos='0,0,600,400'") {
  return "<window width='600' height='400'><view " + viewAttrs + ">" + body + "</view></window>";
}

std::string R(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST(Layout, PositionsAreScaledOneByOneAndMadeAbsolute) {
  {
    CSWView view;
    ASSERT_TRUE(
        LoadLayoutXml(Layout("<div id='2' pos='7,1,100,50'><button id='3' pos='10,20'/></div>", "pos='23,18,600,400'"),
                      view, nullptr));
    // pos is x,y,width,height from the parent's corner, and GetRect is absolute
    // left,top,right,bottom: 23+7=30, 18+1=19, then 30+100 and 19+50.
    EXPECT_EQ(R(FindControlById(view, 2)->GetRect()), "30,19,130,69");
    EXPECT_EQ(R(FindControlById(view, 3)->GetRect()), "40,39,40,39");  // zero size
  }
  DpiGuard g(125);
  CSWView view;
  int width = 0;
  ASSERT_TRUE(LoadLayoutXml(Layout("<div id='2' pos='7,1,100,50'/>", "pos='23,18,600,400'"), view,
                            [&](const boost::property_tree::ptree& a) { width = a.get<int>("width"); }));
  EXPECT_EQ(width, 600);  // the host scales it
  RECT r = FindControlById(view, 2)->GetRect();
  // At 125 per cent each offset and size is scaled before they are added, so the view's 23,18 and
  // the div's 7,1 give 38,24, and the width 100 becomes 125.
  EXPECT_EQ(r.left, 38);
  EXPECT_EQ(r.top, 24);
  EXPECT_EQ(r.right, 38 + 125);
}

TEST(Layout, HugeNumbersSaturate) {
  CSWView view;
  ASSERT_TRUE(
      LoadLayoutXml(Layout("<div id='2' pos='2147483000,5,2147483000,5'><text id='3' pos='2147483000,0,10,10'/></div>"),
                    view, nullptr));
  // Adding 2147483000 twice overflows a 32-bit sum; the right edge stops at INT32_MAX instead of
  // wrapping, and so does the child's left, which adds its parent's left.
  EXPECT_EQ(FindControlById(view, 2)->GetRect().right, INT32_MAX);
  EXPECT_EQ(FindControlById(view, 3)->GetRect().left, INT32_MAX);
}

TEST(Layout, TagsCommentsAndErrors) {
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(Layout("<div id='2' pos='0,0,10,10'><!-- a comment --><img id='3' pos='0,0,5,5'/>"
                                   "<view id='4'/><blink id='5'/></div><link id='6' pos='1,1,1,1'/>"),
                            view, nullptr));
  auto div = std::static_pointer_cast<CSWContainer>(FindControlById(view, 2));
  // The comment is skipped, and neither the nested view nor the unknown blink tag makes a control,
  // so the img is the div's only child.
  ASSERT_EQ(div->Children().size(), 1u);
  EXPECT_TRUE(FindControlById(view, 3)->MatchTag("img"));
  EXPECT_EQ(FindControlById(view, 4), nullptr);
  EXPECT_EQ(FindControlById(view, 5), nullptr);
  EXPECT_TRUE(FindControlById(view, 6)->MatchTag("link"));
  // A control element without attributes stops the load; earlier controls stay.
  CSWView partial;
  EXPECT_FALSE(LoadLayoutXml(Layout("<button id='7' pos='0,0,5,5'/><button/><button id='8'/>"), partial, nullptr));
  EXPECT_NE(FindControlById(partial, 7), nullptr);
  // The load stops at the bare button, so button 8 after it is never created.
  EXPECT_EQ(FindControlById(partial, 8), nullptr);
  CSWView noview;
  // Loading fails without a view element, with neither window nor view attributes, on unclosed
  // XML, and for a resource number that yields no layout.
  EXPECT_FALSE(LoadLayoutXml("<window width='1'><other/></window>", noview, nullptr));
  EXPECT_FALSE(LoadLayoutXml("<window><view/></window>", noview, nullptr));
  EXPECT_FALSE(LoadLayoutXml("<window width='1'><view>", noview, nullptr));
  EXPECT_FALSE(LoadLayoutResource(4711, noview, nullptr));
}

TEST(Layout, HiddenDivHidesAllChildrenAndShowsThemAgain) {
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(
      Layout("<div id='2' visible='false' pos='0,0,50,50'>"
             "<button id='3' visible='true' pos='0,0,5,5'/><button id='4' visible='false' pos='5,5,5,5'/></div>"),
      view, nullptr));
  EXPECT_FALSE(FindControlById(view, 3)->IsVisible());
  FindControlById(view, 2)->SetVisible(true);
  // Showing the div shows every child, even 4, which its own attribute hid.
  EXPECT_TRUE(FindControlById(view, 3)->IsVisible());
  EXPECT_TRUE(FindControlById(view, 4)->IsVisible());
}

TEST(Layout, AttributesAndStringReferences) {
  ASSERT_TRUE(LoadStringTableXml("<strings><string id='t_cap'>Install</string></strings>"));
  ASSERT_TRUE(LoadStylesXml("<styles><style id='t_st'/></styles>"));
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(Layout("<button id='3' caption='x~t_cap' tip='~nope' accname='plain' style='t_st'"
                                   " check='TRUE' keytabstop='true' pos='1,2,3,4'/>"
                                   "<progressbar id='4' style='center' pos='0,0,1,1'/>"),
                            view, nullptr));
  auto b = FindControlById(view, 3);
  // A caption or tip holding '~' is replaced by the string-table entry named after the tilde; an
  // unknown name leaves the text empty rather than the raw attribute.
  EXPECT_EQ(b->GetCaption(), L"Install");
  EXPECT_EQ(b->GetTip(), L"");
  EXPECT_EQ(b->GetStyle(), FindStyle("t_st"));
  EXPECT_TRUE(b->GetCheck());
  EXPECT_TRUE(b->GetKeyTabStop());
  // The style id center names no loaded style, so the progress bar gets none.
  EXPECT_EQ(FindControlById(view, 4)->GetStyle(), nullptr);
}

TEST(Tree, FactoryTagsAndCursors) {
  struct {
    const char* tag;
    bool hand, window, container;
  } cases[] = {{"div", false, false, true},      {"img", false, false, false},         {"gif", false, false, false},
               {"text", false, false, false},    {"link", true, false, false},         {"button", true, false, false},
               {"checkbox", true, false, false}, {"progressbar", false, false, false}, {"edit", false, true, false},
               {"richedit", false, true, false}, {"scrollbar", false, false, false},   {"list", true, false, false}};
  // Each tag must come back from CreateControl matching its tag, with the cursor, child-window and
  // container flags of its row.
  for (const auto& c : cases) {
    CSWControlPtr ctl = CreateControl(c.tag);
    ASSERT_TRUE(ctl) << c.tag;
    EXPECT_TRUE(ctl->MatchTag(c.tag));
    EXPECT_EQ(ctl->WantsHandCursor(), c.hand) << c.tag;
    EXPECT_EQ(ctl->HasWindow(), c.window) << c.tag;
    EXPECT_EQ(ctl->IsContainer(), c.container) << c.tag;
  }
  EXPECT_FALSE(CreateControl("view"));
  EXPECT_FALSE(CreateControl("window"));
}

TEST(Tree, HitTestAndFind) {
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(Layout("<text pos='0,0,600,400'/>"  // id 0: never hit, never found
                                   "<div id='10' pos='100,100,200,100'>"
                                   "<link id='1106' pos='0,0,100,20'/><button id='1107' pos='80,0,20,20'/></div>"
                                   "<button id='20' pos='0,0,50,20'/><button id='21' visible='false' pos='0,30,50,20'/>"
                                   "<button id='10' pos='300,300,10,10'/>"),
                            view, nullptr));
  FindControlById(view, 20)->SetEnabled(false);
  // Right and bottom edges are exclusive: the link covers x 100..199 and y 100..119, so 200,110
  // and 100,120 miss it and land only on the div, which is never a target. Where the arrow
  // overlaps the link, at 185,110, the earlier link wins; disabled 20 and hidden 21 are skipped,
  // and 305,305 finds the later button that reuses id 10.
  struct {
    int x, y, id;
  } cases[] = {{110, 110, 1106}, {185, 110, 1106}, {199, 110, 1106}, {200, 110, 0},  {100, 119, 1106},
               {100, 120, 0},    {10, 10, 0},      {10, 35, 0},      {305, 305, 10}, {500, 390, 0}};
  for (const auto& c : cases) {
    CSWControlPtr t = view.TargetAt(POINT{c.x, c.y});
    EXPECT_EQ(t ? t->GetId() : 0, c.id) << c.x << "," << c.y;
  }
  EXPECT_EQ(FindControlById(view, 0), nullptr);
  EXPECT_TRUE(FindControlById(view, 10)->IsContainer());  // the container is compared before later controls
}

TEST(Tree, PaintOrderClipDebugAndBadge) {
  ASSERT_TRUE(
      LoadSkinsXml("<skins><skin id='t_dot' imgsrc='105'/><skin id='t_bg' imgsrc='102' rendertype='tile'/></skins>"));
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(
      Layout("<div id='2' bgColor='0xFF112233' pos='10,10,100,100'>"
             "<div id='3' skinbg='t_bg' pos='0,0,20,20'/><div id='4' visible='false' bgColor='0xFF000001' "
             "pos='0,0,5,5'/></div>"
             "<img id='5' pos='200,200,30,30' HasRedDot='true' RedDotSkin='t_dot' RedDotPos='25,-3,8,8'/>",
             "bgColor='0xFFFFFFFF' pos='0,0,600,400'"),
      view, nullptr));
  CRecordSurface s;
  view.Paint(s, nullptr, true);
  std::vector<std::string> ops;
  for (const DrawOp& op : s.Ops())
    if (op.target == 0) ops.push_back(std::to_string(op.source) + ":" + Str(op.dst));
  // Records come in tree order, parents first. Each control gives a -4 record one pixel smaller
  // than its rectangle before any of its own drawing. The hidden div adds nothing, and the badge
  // at 25,-3 from the img's corner lands at 225,197, partly above it.
  std::vector<std::string> want = {"-4:0,0,599,399", "-3:0,0,600,400", "-4:10,10,99,99",   "-3:10,10,100,100",
                                   "-4:10,10,19,19", "-1:10,10,20,20", "-4:200,200,29,29", "1:225,197,8,8"};
  EXPECT_EQ(ops, want);
  // A clip region away from a leaf control skips its OnDraw, not its container's.
  HRGN clip = CreateRectRgn(0, 0, 50, 50);
  CRecordSurface clipped;
  view.Paint(clipped, clip, false);
  DeleteObject(clip);
  size_t badges = std::count_if(clipped.Ops().begin(), clipped.Ops().end(),
                                [](const DrawOp& o) { return o.target == 0 && Str(o.dst) == "225,197,8,8"; });
  EXPECT_EQ(badges, 1u);  // the badge is drawn whatever the clip
}

TEST(Tree, BuddyChainStopsAtRepeatsAndNeverSelf) {
  CSWView view;
  ASSERT_TRUE(LoadLayoutXml(
      Layout("<link id='1' pos='0,0,10,10'/><button id='2' pos='20,0,10,10'/><button id='3' pos='40,0,10,10'/>"), view,
      nullptr));
  view.SetBuddy(2, 1);
  view.SetBuddy(3, 2);
  view.SetBuddy(1, 3);  // a cycle
  view.SetBuddy(1, 1);  // refused
  // SetBuddy(2, 1) gave control 1 the buddy 2; neither the self-link nor the missing id 99
  // replaced it.
  EXPECT_EQ(FindControlById(view, 1)->GetBuddy()->GetId(), 2);
  view.SetBuddy(99, 1);  // missing: nothing
  EXPECT_EQ(FindControlById(view, 1)->GetBuddy()->GetId(), 2);
  LRESULT r = 0;
  // A move over 1 lights 2 and then 3, and the walk stops on reaching 1 again instead of looping
  // around the cycle.
  FindControlById(view, 1)->ProcessMessage(nullptr, WM_MOUSEMOVE, 0, 0, r);
  for (int id : {1, 2, 3}) EXPECT_EQ(FindControlById(view, id)->GetState(), 1) << id;
  FindControlById(view, 2)->ProcessMessage(nullptr, WM_MOUSELEAVE, 0, 0, r);
  for (int id : {1, 2, 3}) EXPECT_EQ(FindControlById(view, id)->GetState(), 0) << id;
}

TEST(Tree, BaseMessagesStatesAndCommands) {
  CTestHost host;
  ASSERT_TRUE(host.Open(Layout("<button id='7' keytabstop='true' pos='0,0,50,20'/><button id='8' pos='0,30,50,20'/>")));
  auto b = host.Find(7);
  EXPECT_TRUE(b->IsCreated());
  // Each row is one message to button 7 and what follows it. The button-up sends a command; Space
  // on key-up sends another, while other keys are handled without one; WM_CHAR is left unhandled.
  // The state goes 1 when hot, 2 when pressed, back to 1, and 0 after leaving.
  struct {
    UINT msg;
    WPARAM wp;
    int state;
    size_t commands;
    bool handled;
  } steps[] = {{WM_MOUSEMOVE, 0, 1, 0, true}, {WM_LBUTTONDOWN, 0, 2, 0, true},  {WM_LBUTTONUP, 0, 1, 1, true},
               {WM_KEYUP, 'A', 1, 1, true},   {WM_KEYUP, VK_SPACE, 1, 2, true}, {WM_MOUSELEAVE, 0, 0, 2, true},
               {WM_CHAR, 'x', 0, 2, false}};
  for (const auto& s : steps) {
    LRESULT r = 5;
    EXPECT_EQ(b->ProcessMessage(nullptr, s.msg, s.wp, 0, r), s.handled) << s.msg;
    EXPECT_EQ(b->GetState(), s.state) << s.msg;
    EXPECT_EQ(host.commands.size(), s.commands) << s.msg;
  }
  EXPECT_EQ(host.commands.back(), 7);
  // The press asked for the focus, and the view gave it.
  EXPECT_EQ(host.view.GetFocusControl(), b);
  EXPECT_TRUE(b->HasFocus());
  b->SetEnabled(false);
  EXPECT_EQ(b->GetState(), 4);
  b->SetEnabled(true);
  EXPECT_EQ(b->GetState(), 0);
  // Hiding the focused control gives up the focus mark.
  host.notifies.clear();
  b->SetVisible(false);
  EXPECT_FALSE(b->HasFocus());
  ASSERT_FALSE(host.notifies.empty());
  EXPECT_EQ(host.notifies[0].code, NotifyFocusLost);
  EXPECT_EQ(host.notifies[0].idFrom, 7u);
  // Without a live owner nothing is sent.
  host.Destroy();
  CSWButton orphan;
  LRESULT r = 0;
  orphan.ProcessMessage(nullptr, WM_LBUTTONUP, 0, 0, r);
  EXPECT_EQ(host.commands.size(), 2u);
}
