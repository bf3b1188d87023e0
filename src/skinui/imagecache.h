#pragma once
// Decoded skin images, shared by id for the life of the process.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <cstdint>
#include <string>

// The image of resource `id` (low 16 bits) of the given type in the program's
// file; null when there is no such resource or it does not decode. Only
// decoded images are cached, so a later call tries again.
Gdiplus::Image* GetSkinImage(const std::wstring& type, uint32_t id);
