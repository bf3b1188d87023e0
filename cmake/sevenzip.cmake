# 7-Zip's extract-only 7z reader (Debian's 7zip source under TARROW_DEPS_DIR).
# Only what reading a 7z archive needs; the codec and format registration
# files are left out on purpose: our decompressor registers the LZMA and BCJ2
# decoders itself, so no other method can be decoded.
set(TARROW_7ZIP_DIR "${TARROW_DEPS_DIR}/7zip")
if(NOT EXISTS "${TARROW_7ZIP_DIR}/CPP/7zip/Archive/7z/7zHandler.cpp")
  message(WARNING "7-Zip sources not found in ${TARROW_7ZIP_DIR}; run ./build.sh")
  return()
endif()

set(_sz_cpp "${TARROW_7ZIP_DIR}/CPP")
set(_sz_c "${TARROW_7ZIP_DIR}/C")
set(_sz_srcs)
foreach(f CRC IntToString NewHandler MyString StringConvert StringToInt MyVector Wildcard)
  list(APPEND _sz_srcs "${_sz_cpp}/Common/${f}.cpp")
endforeach()
foreach(f PropVariant Synchronization System FileIO FileName FileFind FileDir TimeUtils)
  list(APPEND _sz_srcs "${_sz_cpp}/Windows/${f}.cpp")
endforeach()
foreach(f CreateCoder CWrappers InBuffer FilterCoder LimitedStreams MethodId MethodProps
          OutBuffer ProgressUtils PropId StreamBinder StreamObjects StreamUtils VirtThread
          FileStreams)
  list(APPEND _sz_srcs "${_sz_cpp}/7zip/Common/${f}.cpp")
endforeach()
foreach(f CoderMixer2 HandlerOut ItemNameUtils OutStreamWithCRC ParseProperties)
  list(APPEND _sz_srcs "${_sz_cpp}/7zip/Archive/Common/${f}.cpp")
endforeach()
foreach(f 7zCompressionMode 7zDecode 7zExtract 7zHandler 7zHeader 7zIn 7zProperties)
  list(APPEND _sz_srcs "${_sz_cpp}/7zip/Archive/7z/${f}.cpp")
endforeach()
foreach(f Bcj2Coder LzmaDecoder CopyCoder)
  list(APPEND _sz_srcs "${_sz_cpp}/7zip/Compress/${f}.cpp")
endforeach()
foreach(f 7zCrc 7zCrcOpt 7zStream Alloc Bcj2 CpuArch LzmaDec Sha256 Sha256Opt Threads)
  list(APPEND _sz_srcs "${_sz_c}/${f}.c")
endforeach()

add_library(sevenzip STATIC ${_sz_srcs})
target_compile_definitions(sevenzip PUBLIC Z7_EXTRACT_ONLY Z7_NO_CRYPTO UNICODE _UNICODE
)
# Third-party code: its warnings are not ours to fix.
target_compile_options(sevenzip PRIVATE -w)
# The per-byte paths run at full speed: the LZMA and BCJ2 decoders, the CRC
# and the copy coder; reading the archive's headers is built for size.
set(_sz_hot "${_sz_c}/LzmaDec.c" "${_sz_c}/Bcj2.c" "${_sz_c}/7zCrc.c" "${_sz_c}/7zCrcOpt.c" "${_sz_c}/Sha256.c"
  "${_sz_c}/Sha256Opt.c"
  "${_sz_cpp}/7zip/Compress/LzmaDecoder.cpp" "${_sz_cpp}/7zip/Compress/Bcj2Coder.cpp"
  "${_sz_cpp}/7zip/Compress/CopyCoder.cpp" "${_sz_cpp}/7zip/Archive/Common/OutStreamWithCRC.cpp")
set_source_files_properties(${_sz_hot} PROPERTIES COMPILE_OPTIONS "${TARROW_SPEED_FLAGS}")
target_include_directories(sevenzip SYSTEM PUBLIC "${_sz_cpp}" "${TARROW_7ZIP_DIR}")
target_link_libraries(sevenzip PUBLIC oleaut32 uuid)
