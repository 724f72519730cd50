# The Debian libraries found through pkg-config, each looked up once for the whole tree: a target
# PkgConfig::<Name> that every folder links by that name.
find_package(PkgConfig REQUIRED)

function(lumivale_system_library name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
endfunction()

lumivale_system_library(Cairo cairo)
lumivale_system_library(CppHttplib cpp-httplib)
lumivale_system_library(Epoxy epoxy)
# FFmpeg's libraries go together: a container, its codecs, their utilities and the scaler.
lumivale_system_library(FFmpeg libavformat libavcodec libavutil libswscale)
lumivale_system_library(Gio gio-2.0)
lumivale_system_library(Glib glib-2.0)
lumivale_system_library(PangoCairo pangocairo)
lumivale_system_library(Pixman pixman-1)
lumivale_system_library(Png libpng)
lumivale_system_library(Rsvg librsvg-2.0)
lumivale_system_library(Sdl2 sdl2)
lumivale_system_library(Secret libsecret-1)
lumivale_system_library(Stb stb)
lumivale_system_library(TurboJpeg libturbojpeg)
lumivale_system_library(Webp libwebp)
