# Libraries of Debian's packages (scripts/packages.txt installs them).
# PLATFORM_LIBRARIES are linked by platform/, TOOLS_LIBRARIES by tools/.
set(PLATFORM_LIBRARIES)
set(TOOLS_LIBRARIES)

find_package(PkgConfig REQUIRED)

# liblzma writes the content kit's LZMA entries (the program decodes them
# with its own decoder).
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
list(APPEND TOOLS_LIBRARIES PkgConfig::LZMA)

# SDL2: the window, input and the sound device of platform/. Guarded so that
# the one request serves every part of the layer.
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  list(APPEND PLATFORM_LIBRARIES PkgConfig::SDL2)
endif()

# libpng (with zlib): frame capture of platform/ writes PNG files.
if(NOT TARGET PkgConfig::PNG)
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
  list(APPEND PLATFORM_LIBRARIES PkgConfig::PNG)
endif()

# Sound decoders of platform/: Tremor (integer Ogg Vorbis), FluidSynth (MIDI
# with the TimGM6mb sound font) and opencore-amrnb (AMR-NB).
pkg_check_modules(VORBISIDEC REQUIRED IMPORTED_TARGET vorbisidec)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
# FluidSynth's flags pin feature-test macros (_XOPEN_SOURCE=600); they would
# reach every target that links plat, so they are dropped.
get_target_property(_fluid_options PkgConfig::FLUIDSYNTH INTERFACE_COMPILE_OPTIONS)
if(_fluid_options)
  list(FILTER _fluid_options EXCLUDE REGEX "^-D_(XOPEN|DEFAULT|POSIX_C)_SOURCE")
  set_target_properties(PkgConfig::FLUIDSYNTH PROPERTIES INTERFACE_COMPILE_OPTIONS "${_fluid_options}")
endif()
pkg_check_modules(AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
list(APPEND PLATFORM_LIBRARIES PkgConfig::VORBISIDEC PkgConfig::FLUIDSYNTH PkgConfig::AMRNB)

# FreeType with DejaVu Sans (fonts-dejavu-core): the system font of the
# layer's text drawing, rendered monochrome.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
list(APPEND PLATFORM_LIBRARIES PkgConfig::FREETYPE)

# libcurl: HTTP and HTTPS requests of platform/ (the WinInet substitute).
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
list(APPEND PLATFORM_LIBRARIES PkgConfig::CURL)
