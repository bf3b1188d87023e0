/*
 * CRecordSurface implements ISWSurface without drawing anything: each call appends one DrawOp to a
 * log, so geometry tests can compare what a skin or style asked for. Scratch surfaces made by
 * CreateTemp share their parent's log and id counter, and each takes the next id, so a single log
 * holds the draws onto the top surface and into every scratch surface in call order. Finals keeps
 * only the image and scratch draws that landed on the top surface and renders them as "dst<-src"
 * strings through Str.
 */
#pragma once
// A drawing surface that records what would be drawn, for geometry tests.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "skinui/swsurface.h"

// One entry per surface call: fills and frames carry their colour in format.color, text carries
// its string and format, and clips carry only dst.
struct DrawOp {
  int target;  // 0 the surface, n the n-th scratch surface
  int source;  // -1 the image, n a scratch surface; -2 text, -3 fill, -4 frame, -5 clip pushed, -6 popped
  Gdiplus::Rect dst, src;
  SWWrap wrap;
  float opacity;
  std::wstring text;
  SWTextFormat format;
};

// Joins X, Y, Width and Height with commas, e.g. Rect(3,4,26,22) becomes "3,4,26,22", so failed
// expectations print readable rectangles.
inline std::string Str(const Gdiplus::Rect& r) {
  std::ostringstream s;
  s << r.X << "," << r.Y << "," << r.Width << "," << r.Height;
  return s.str();
}

class CRecordSurface : public ISWSurface {
 public:
  CRecordSurface() : log_(std::make_shared<std::vector<DrawOp>>()), counter_(std::make_shared<int>(0)) {}
  std::unique_ptr<ISWSurface> CreateTemp(int w, int h) override {
    // An empty or negative size yields no scratch surface, so the caller has nothing to draw into.
    if (w <= 0 || h <= 0) return nullptr;
    // The counter starts at 0 and is pre-incremented, so the first scratch surface gets id 1 and
    // id 0 stays for the top surface.
    auto t = std::unique_ptr<CRecordSurface>(new CRecordSurface(log_, counter_, ++*counter_));
    t->w_ = w;
    t->h_ = h;
    // The size is recorded on the surface the call was made on, not on the top surface.
    temps.push_back(Gdiplus::Rect(0, 0, w, h));
    return t;
  }
  void DrawImage(Gdiplus::Image*, const Gdiplus::Rect& d, const Gdiplus::Rect& s, SWWrap w, float o) override {
    log_->push_back({id_, -1, d, s, w, o, L"", {}});
  }
  void DrawTemp(ISWSurface& t, const Gdiplus::Rect& d, const Gdiplus::Rect& s, SWWrap w, float o) override {
    // The cast relies on t having come from CreateTemp, which is where its id is stored.
    log_->push_back({id_, static_cast<CRecordSurface&>(t).id_, d, s, w, o, L"", {}});
  }
  void FillRect(const Gdiplus::Rect& rc, Gdiplus::ARGB c) override {
    SWTextFormat f;
    f.color = c;
    log_->push_back({id_, -3, rc, {}, SWWrap::None, 1, L"", f});
  }
  void DrawFrame(const Gdiplus::Rect& rc, Gdiplus::ARGB c) override {
    SWTextFormat f;
    f.color = c;
    log_->push_back({id_, -4, rc, {}, SWWrap::None, 1, L"", f});
  }
  void DrawString(const std::wstring& text, const Gdiplus::RectF& rc, const SWTextFormat& fmt) override {
    // The float rectangle is truncated toward zero so that it fits the integer dst field.
    Gdiplus::Rect r(static_cast<int>(rc.X), static_cast<int>(rc.Y), static_cast<int>(rc.Width),
                    static_cast<int>(rc.Height));
    log_->push_back({id_, -2, r, {}, SWWrap::None, 1, text, fmt});
  }
  void PushClip(const Gdiplus::Rect& rc) override { log_->push_back({id_, -5, rc, {}, SWWrap::None, 1, L"", {}}); }
  void PopClip() override { log_->push_back({id_, -6, {}, {}, SWWrap::None, 1, L"", {}}); }
  Gdiplus::Graphics* Graphics() override { return nullptr; }

  // Final draws onto the surface itself, as "dst<-src" texts.
  std::vector<std::string> Finals() const {
    std::vector<std::string> out;
    // target 0 keeps the top surface, and source >= -1 keeps image (-1) and scratch (n >= 1) draws
    // while dropping text, fills, frames and clips.
    for (const auto& op : *log_)
      if (op.target == 0 && op.source >= -1) out.push_back(Str(op.dst) + "<-" + Str(op.src));
    return out;
  }
  const std::vector<DrawOp>& Ops() const { return *log_; }
  // The log is shared, so this also clears what scratch surfaces recorded.
  void Clear() { log_->clear(); }
  std::vector<Gdiplus::Rect> temps;

 private:
  // Only CreateTemp uses this constructor, to hand a scratch surface the same log and counter.
  CRecordSurface(std::shared_ptr<std::vector<DrawOp>> log, std::shared_ptr<int> counter, int id)
      : log_(log), counter_(counter), id_(id) {}
  std::shared_ptr<std::vector<DrawOp>> log_;
  std::shared_ptr<int> counter_;
  int id_ = 0;
  int w_ = 0, h_ = 0;
};
