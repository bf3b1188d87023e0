#pragma once
// GDI+ for the process: the first owner starts it, the last one shuts it
// down. Both programs' interactive paths hold one around their windows.
#include <windows.h>

class CSWGdiplusStart {
 public:
  CSWGdiplusStart();
  ~CSWGdiplusStart();
  CSWGdiplusStart(const CSWGdiplusStart&) = delete;
  CSWGdiplusStart& operator=(const CSWGdiplusStart&) = delete;
  // False when GDI+ could not be started (logged once).
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};
