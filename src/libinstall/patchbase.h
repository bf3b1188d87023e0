#pragma once
// A patch carries only what changed; the rest of the new version comes from
// the installed base version: each file checked against the patch's list
// (size and SHA-256), then given a second name in the new version folder.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "libinstall/patchlist.h"

struct PatchBaseResult {
  enum Kind {
    Ok,
    Changed,   // a listed file is missing or not the base's: the base is not there
    Failed,    // the system refused (`error`)
    Conflict,  // the new version has the file already: the package contradicts itself
    Cancelled,
  };
  Kind kind = Ok;
  std::wstring file;  // the first file that did not pass
  DWORD error = 0;
};

using PatchStop = std::function<bool()>;

// Checks every listed file below `baseFolder` (ending in "\"; root items in
// its parent), spread over
// one thread per processor.
PatchBaseResult VerifyPatchBase(const PatchList& list, const std::wstring& baseFolder, const PatchStop& stop);

// Makes each listed file below `folder` a hard link of the base's, or a copy
// where the volume refuses links; a root item stays where it is. `placed`
// reports each one.
PatchBaseResult PlacePatchBase(const PatchList& list, const std::wstring& baseFolder, const std::wstring& folder,
                               const PatchStop& stop, const std::function<void(size_t index)>& placed);
