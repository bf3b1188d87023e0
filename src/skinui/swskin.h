#pragma once
// An image resource cut into state cells, drawn by one of four rules.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <cstdint>
#include <string>
#include <vector>

#include "skinui/swobject.h"
#include "skinui/swsurface.h"

class CSWSkin : public CSWObject {
 public:
  enum RenderType { kSingle = 0, kTile = 1, kThreeCell = 2, kNineCell = 3 };

  bool MatchTag(const std::string& name) const override { return name == "skin"; }
  // Attributes only: the image is decoded when it is first needed (Image()).
  // False when an image id is given but the program holds no such image.
  bool Load(const boost::property_tree::ptree& node) override;
  bool SetAttribute(std::string name, std::string value) override;

  // Draws one cell into rect (left, top, width, height). The single rule
  // writes the size drawn back into rect.
  void Draw(ISWSurface& surface, Gdiplus::Rect& rect, int state, float opacity) const;
  // One cell in image pixels; (0, 0) without an image.
  SIZE GetStateSize() const;
  // The cell's rectangle in the image; false (out untouched) without an image.
  bool GetStateRect(int state, Gdiplus::Rect* out) const;
  void ResetAnimation();
  void NextFrame();
  // The image, decoded on first use (the DPI variant first, which also
  // scales the cell parameters); null when there is none or it does not
  // decode. Every drawing call resolves it.
  Gdiplus::Image* Image() const;
  // Frames of the image, resolving it; 0 or 1 for a still one.
  uint32_t Frames() const;
  // Whether Image() has run.
  bool ImageResolved() const { return resolved_; }
  // The resource Image() decodes (the DPI variant when the program has one);
  // false without an image id or resource.
  bool ImageSource(std::wstring* type, uint32_t* id) const;
  // A statecount that is not positive counts as one cell.
  int32_t StateCount() const { return statecount > 0 ? statecount : 1; }

  // Attribute fields.
  int32_t imgsrc = 0;
  std::wstring type = L"PNG";
  int32_t statecount = 1;
  int32_t rendertype = kSingle;
  bool horizonal = true;
  int32_t HeadWidth3Cell = 0;
  int32_t TailWidth3Cell = 0;
  std::wstring NineCellParams;
  int32_t P[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  // Run-time fields, valid once the image is resolved.
  bool DpiVariant = false;
  uint32_t FrameCount = 0;
  uint32_t CurrentFrame = 0;
  int32_t FrameDelay = 30;
  std::vector<uint32_t> FrameDelays;  // hundredths of a second per frame

 private:
  // Decodes the image and reads its frames; once per skin.
  void Resolve();
  void SelectFrame(uint32_t frame);
  void UpdateFrameDelay();
  // The prepared-cell key: everything this skin's drawing of the cell into
  // a rectangle of that size depends on.
  SWComposeKey ComposeKey(const Gdiplus::Rect& cell, const Gdiplus::Rect& rect, float opacity) const;
  void DrawCell(ISWSurface& s, const Gdiplus::Rect& rect, const Gdiplus::Rect& cell, float opacity) const;
  // Size the single rule draws into rect: natural, squeezed to a non-empty rect.
  void SingleSize(const Gdiplus::Rect& cell, Gdiplus::Rect* rect) const;
  void DrawSingle(ISWSurface& s, Gdiplus::Rect& rect, const Gdiplus::Rect& cell, float opacity) const;
  void DrawThreeCell(ISWSurface& s, const Gdiplus::Rect& rect, const Gdiplus::Rect& cell, float opacity) const;
  void DrawNineCell(ISWSurface& s, const Gdiplus::Rect& rect, const Gdiplus::Rect& cell, float opacity) const;
  int32_t Sc(int32_t v) const;
  // Whether the single rule draws the whole image one to one into `drawn`.
  bool WholeCopy(const Gdiplus::Rect& cell, const Gdiplus::Rect& drawn, float opacity) const;
  // Whether the nine-cell rule's centre is clear in every state cell.
  bool CentreClear() const;

  Gdiplus::Image* image = nullptr;  // owned by the image cache
  bool resolved_ = false;
  // A clear centre draws nothing: it is left out.
  bool centreClear_ = false;
};

// Milliseconds a GIF frame shows: 10 x its delay, at least 100; 100 when the
// frame has no delay entry.
int32_t FrameDelayMs(const std::vector<uint32_t>& delays, uint32_t frame);
