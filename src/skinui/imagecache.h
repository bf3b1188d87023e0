#pragma once
// Decoded skin images, shared by id for the life of the process.
#include <windows.h>
#include "skinui/gdiplusinc.h"

#include <cstdint>
#include <string>

// The image of resource `id` (low 16 bits) of the given type in the program's
// file; null when there is no such resource or it does not decode. Only
// decoded images are cached, so a later call tries again. Any thread may
// call it; a call for an image another thread is decoding waits for that
// one, other images are decoded meanwhile.
Gdiplus::Image* GetSkinImage(const std::wstring& type, uint32_t id);
// Called with the id before each decoding; a test throws from it to stand for
// a decoder that fails with an exception. Null by default.
void SetSkinImageDecodeHook(void (*hook)(uint32_t id));
// Whether the program's file holds the resource, without decoding it.
bool HasSkinImageResource(const std::wstring& type, uint32_t id);

// Chooses the frame of a multi-frame image to show: the frame shown is
// shared by every skin using the image. The image itself is moved to it only
// by PrepareSkinImageFrame, when its pixels are drawn: a frame already
// prepared as a cell costs no decoding.
void SelectSkinImageFrame(Gdiplus::Image* image, uint32_t frame);
// The frame last chosen on the image (0 when never).
uint32_t SkinImageFrame(const Gdiplus::Image* image);
// Moves the image to the chosen frame, when it is not there.
void PrepareSkinImageFrame(Gdiplus::Image* image);
