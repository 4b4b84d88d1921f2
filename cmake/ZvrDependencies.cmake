# Finds the Debian-packaged libraries and wraps them as imported targets (zvr::name).
find_package(PkgConfig REQUIRED)

find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl richtext html xml net core base)
add_library(zvr_wx INTERFACE)
target_include_directories(zvr_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(zvr_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(zvr_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(zvr_wx INTERFACE ${wxWidgets_LIBRARIES})
add_library(zvr::wx ALIAS zvr_wx)

find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)

pkg_check_modules(ZVR_TINYXML REQUIRED IMPORTED_TARGET tinyxml)
add_library(zvr::tinyxml ALIAS PkgConfig::ZVR_TINYXML)

find_package(muparser REQUIRED)
find_package(liblzf REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(ZVR_LZ4 REQUIRED IMPORTED_TARGET liblz4)
add_library(zvr::lz4 ALIAS PkgConfig::ZVR_LZ4)
pkg_check_modules(ZVR_STB REQUIRED IMPORTED_TARGET stb)
add_library(zvr::stb ALIAS PkgConfig::ZVR_STB)

find_path(ZVR_SQUISH_INCLUDE squish.h REQUIRED)
find_library(ZVR_SQUISH_LIB squish REQUIRED)
add_library(zvr_squish INTERFACE)
target_include_directories(zvr_squish SYSTEM INTERFACE ${ZVR_SQUISH_INCLUDE})
target_link_libraries(zvr_squish INTERFACE ${ZVR_SQUISH_LIB})
add_library(zvr::squish ALIAS zvr_squish)

# liblo and libconfig (its C interface): oscnotify.
pkg_check_modules(ZVR_LIBLO REQUIRED IMPORTED_TARGET liblo)
add_library(zvr::liblo ALIAS PkgConfig::ZVR_LIBLO)
pkg_check_modules(ZVR_LIBCONFIG REQUIRED IMPORTED_TARGET libconfig)
add_library(zvr::libconfig ALIAS PkgConfig::ZVR_LIBCONFIG)

find_package(Threads REQUIRED)

# oscpack: headers included as <osc/...> and <ip/...>.
find_path(ZVR_OSCPACK_INCLUDE osc/OscOutboundPacketStream.h PATH_SUFFIXES oscpack REQUIRED)
find_library(ZVR_OSCPACK_LIB oscpack REQUIRED)
add_library(zvr_oscpack INTERFACE)
target_include_directories(zvr_oscpack SYSTEM INTERFACE ${ZVR_OSCPACK_INCLUDE})
target_link_libraries(zvr_oscpack INTERFACE ${ZVR_OSCPACK_LIB})
add_library(zvr::oscpack ALIAS zvr_oscpack)

# FreeImage: still pictures (media kinds, the skin picture).
find_path(ZVR_FREEIMAGE_INCLUDE FreeImage.h REQUIRED)
find_library(ZVR_FREEIMAGE_LIB freeimage REQUIRED)
add_library(zvr_freeimage INTERFACE)
target_include_directories(zvr_freeimage SYSTEM INTERFACE ${ZVR_FREEIMAGE_INCLUDE})
target_link_libraries(zvr_freeimage INTERFACE ${ZVR_FREEIMAGE_LIB})
add_library(zvr::freeimage ALIAS zvr_freeimage)

# Libraries loaded at their first call (src/platform/lazy_library.h): their
# headers, and zvr_platform, which holds the stubs of their functions. Nothing
# links the libraries themselves. The stubs are x86-64 code: elsewhere (or
# with the switch off) the libraries are linked as usual.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ZVR_LAZY_DEFAULT ON)
else()
  set(ZVR_LAZY_DEFAULT OFF)
endif()
option(ZVR_LAZY_LIBRARIES "Load FFmpeg, OpenCV, libcurl, libcrypto and SpiderMonkey at their first call (x86-64 only)"
       ${ZVR_LAZY_DEFAULT})
if(ZVR_LAZY_LIBRARIES)
  set(ZVR_LAZY_STUBS 1)
else()
  set(ZVR_LAZY_STUBS 0)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(zvr_lazy_headers name)
  add_library(zvr_${name}_headers INTERFACE)
  target_include_directories(zvr_${name}_headers SYSTEM INTERFACE ${ARGN})
  add_library(zvr_${name} INTERFACE)
  target_link_libraries(zvr_${name} INTERFACE zvr_${name}_headers zvr_platform)
  add_library(zvr::${name} ALIAS zvr_${name})
endfunction()
# zvr_lazy_stubs(out group pattern library-file...): a rule making the stub
# source `out` of the functions of these libraries whose names match the
# pattern (a Python regular expression). Called where the source is built.
function(zvr_lazy_stubs out group pattern)
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/lazy_library_stubs.py
            ${out} ${group} ${pattern} ${CMAKE_NM} ${CMAKE_READELF} ${ARGN}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/lazy_library_stubs.py ${ARGN}
    COMMENT "Writing the call stubs of ${group}"
    VERBATIM)
endfunction()

# FFmpeg: the movie reader and encoder (lazy).
pkg_check_modules(ZVR_FFMPEG REQUIRED libavformat libavcodec libavutil libswscale libswresample)
zvr_lazy_headers(ffmpeg ${ZVR_FFMPEG_INCLUDE_DIRS})
set(ZVR_FFMPEG_FILES)
foreach(name avformat avcodec avutil swscale swresample)
  find_library(ZVR_FFMPEG_${name}_FILE ${name} HINTS ${ZVR_FFMPEG_LIBRARY_DIRS} REQUIRED)
  list(APPEND ZVR_FFMPEG_FILES ${ZVR_FFMPEG_${name}_FILE})
endforeach()
if(NOT ZVR_LAZY_LIBRARIES)
  target_link_libraries(zvr_ffmpeg INTERFACE ${ZVR_FFMPEG_FILES})
endif()

# OpenCV's camera calibration (lazy).
find_package(OpenCV REQUIRED COMPONENTS core calib3d)
zvr_lazy_headers(opencv ${OpenCV_INCLUDE_DIRS})
set(ZVR_OPENCV_FILES $<TARGET_FILE:opencv_core> $<TARGET_FILE:opencv_calib3d>)
if(NOT ZVR_LAZY_LIBRARIES)
  target_link_libraries(zvr_opencv INTERFACE opencv_core opencv_calib3d)
endif()

# PortAudio: the audio devices, the audio stream and its clock.
pkg_check_modules(ZVR_PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
add_library(zvr::portaudio ALIAS PkgConfig::ZVR_PORTAUDIO)

# JACK: the watch on the server the sound library's JACK host connected to.
pkg_check_modules(ZVR_JACK REQUIRED IMPORTED_TARGET jack)
add_library(zvr::jack ALIAS PkgConfig::ZVR_JACK)

# SoundTouch: the tempo detector of the audio analysis (float samples).
pkg_check_modules(ZVR_SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
add_library(zvr::soundtouch ALIAS PkgConfig::ZVR_SOUNDTOUCH)

# PipeWire: the output picture published as a video source node.
pkg_check_modules(ZVR_PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
add_library(zvr::pipewire ALIAS PkgConfig::ZVR_PIPEWIRE)

# PortMidi (PortTime is in it): the MIDI device's inputs and outputs.
find_path(ZVR_PORTMIDI_INCLUDE portmidi.h REQUIRED)
find_library(ZVR_PORTMIDI_LIB portmidi REQUIRED)
add_library(zvr_portmidi INTERFACE)
target_include_directories(zvr_portmidi SYSTEM INTERFACE ${ZVR_PORTMIDI_INCLUDE})
target_link_libraries(zvr_portmidi INTERFACE ${ZVR_PORTMIDI_LIB})
add_library(zvr::portmidi ALIAS zvr_portmidi)

# SpiderMonkey: the map-line scripts (lazy). Its header needs C++17 and no
# DEBUG define; only the scripting sources of src/io include it.
pkg_check_modules(ZVR_MOZJS REQUIRED mozjs-102)
zvr_lazy_headers(mozjs ${ZVR_MOZJS_INCLUDE_DIRS})
target_compile_options(zvr_mozjs_headers INTERFACE ${ZVR_MOZJS_CFLAGS_OTHER})
find_library(ZVR_MOZJS_FILE mozjs-102 HINTS ${ZVR_MOZJS_LIBRARY_DIRS} REQUIRED)
if(NOT ZVR_LAZY_LIBRARIES)
  target_link_libraries(zvr_mozjs INTERFACE ${ZVR_MOZJS_FILE})
endif()

# HTTPS of the update check and the shader pack download, and the packs' SHA-256 (lazy).
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
zvr_lazy_headers(https ${CURL_INCLUDE_DIRS} ${OPENSSL_INCLUDE_DIR})
set(ZVR_HTTPS_FILES $<TARGET_FILE:CURL::libcurl> $<TARGET_FILE:OpenSSL::Crypto>)
if(NOT ZVR_LAZY_LIBRARIES)
  target_link_libraries(zvr_https INTERFACE CURL::libcurl OpenSSL::Crypto)
endif()

# zvr_add_subsystem_library(name [EXCLUDE file...]): the static library of one
# src/<folder>, built from every .cpp in it.
function(zvr_add_subsystem_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(f IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  if(NOT sources)
    # A subsystem still to come: a library without code, so that its place in
    # the order and its links are there before its first file.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()
