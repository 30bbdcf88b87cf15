// The compiled-in identity and window settings of the program.
#pragma once

namespace zelmora::config {

inline constexpr char kProductName[] = "zelmora";
// The project version of CMakeLists.txt, the one place it is set.
#ifndef ZELMORA_VERSION
#error "ZELMORA_VERSION is defined by the build from the project version"
#endif
inline constexpr char kVersion[] = ZELMORA_VERSION;
inline constexpr char kIdentifier[] = "com.quorvane.zelmora";
// The asset origin. Local storage is keyed by it: never change the host name.
inline constexpr char kAssetScheme[] = "zelmora";
inline constexpr char kAssetOrigin[] = "zelmora://localhost";
inline constexpr char kEntryPage[] = "index.html";
inline constexpr char kWindowLabel[] = "main";
inline constexpr char kWindowTitle[] = "ZelMora";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;

}  // namespace zelmora::config
