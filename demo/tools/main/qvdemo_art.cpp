// qvdemo_art OUT: writes the demo game's generated pictures, sounds and intro clip below OUT.
#include <iostream>
#include <string>

#include "demo/tools/demo_art.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::cerr
        << "usage: qvdemo_art OUT\n  writes the demo's pictures, sounds and intro clip below OUT (the game's source "
           "folder layout: bundles/..., zzq_res/...)\n";
    return argc == 2 ? 0 : 2;
  }
  std::string error;
  if (!demo_art::WriteAll(argv[1], error)) {
    std::cerr << "qvdemo_art: " << error << "\n";
    return 1;
  }
  return 0;
}
