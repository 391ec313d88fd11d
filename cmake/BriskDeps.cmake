# Third-party libraries, all from Debian 12 packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Iconv)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
# giflib ships no pkg-config file: header and library are found directly.
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY NAMES gif REQUIRED)
add_library(brisk_giflib INTERFACE)
target_include_directories(brisk_giflib SYSTEM INTERFACE ${GIF_INCLUDE_DIR})
target_link_libraries(brisk_giflib INTERFACE ${GIF_LIBRARY})

# Debian's mupdf.pc is incomplete (wrong version, no harfbuzz): link the static archives explicitly.
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIBRARY NAMES libmupdf.a mupdf PATHS /usr/lib REQUIRED)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third PATHS /usr/lib REQUIRED)
add_library(brisk_mupdf INTERFACE)
target_include_directories(brisk_mupdf SYSTEM INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(brisk_mupdf INTERFACE
  ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY}
  mujs gumbo harfbuzz freetype openjp2 jbig2dec jpeg z m)
