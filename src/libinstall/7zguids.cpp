// The interface identifiers of the 7-Zip library are defined once, here (the
// library leaves that to the program that links it).
#include <windows.h>
#include <ole2.h>

#include "Common/MyInitGuid.h"

#include "7zip/Archive/IArchive.h"
#include "7zip/ICoder.h"
#include "7zip/IProgress.h"
#include "7zip/IStream.h"
