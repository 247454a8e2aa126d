// Pages and helpers shared by the web view tests: a test page with known colours at known places, a
// small PNG, and pixel probes in page coordinates (y down from the page's top).
#pragma once
#include <memory>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/render/frame_buffer.h"

namespace engine::webtest {

// Red block at (0,0)-(50,20); a 32 px heading below it; a blue picture p.png at (150,0); a link
// "next.html" at (0,100); a message link at (0,130); a script link at (0,160); a script and a form
// control that must not hide the rest.
inline std::string TestPage(const std::string& message = "qvmsg://submit?score=5&done=1") {
  return "<html><head><title>T</title><script>document.write('SCRIPTED');</script></head>"
         "<body style=\"margin:0\">"
         "<div style=\"background-color:#ff0000;width:50px;height:20px\"></div>"
         "<h1 style=\"margin:0;color:#000000;font-size:32px\">Hello</h1>"
         "<img src=\"p.png\" style=\"position:absolute;left:150px;top:0px\">"
         "<a href=\"next.html\" style=\"position:absolute;left:0px;top:100px;font-size:20px\">Next page</a>"
         "<a href=\"" +
         message +
         "\" style=\"position:absolute;left:0px;top:130px;font-size:20px\">Submit</a>"
         "<a href=\"javascript:go()\" style=\"position:absolute;left:0px;top:160px;font-size:20px\">Run</a>"
         "<form style=\"position:absolute;left:200px;top:100px\"><input type=\"text\" value=\"x\"></form>"
         "</body></html>";
}

inline std::shared_ptr<Texture2D> BlueSquare(int size = 8) {
  auto t = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32, false);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, Color(0, 0, 1, 1));
  return t;
}

// The pixel at page point (x, y), for a buffer whose top row is the page's top.
inline Color32 At(const FrameBuffer& fb, int x, int y) { return fb.GetPixel(x, fb.height() - 1 - y); }

inline bool IsDark(Color32 c) { return c.r < 100 && c.g < 100 && c.b < 100; }

// Dark pixels inside the page rectangle [x0,x1) x [y0,y1).
inline int DarkPixels(const FrameBuffer& fb, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += IsDark(At(fb, x, y));
  return n;
}

inline int NonWhitePixels(const FrameBuffer& fb, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Color32 c = At(fb, x, y);
      n += c.r != 255 || c.g != 255 || c.b != 255;
    }
  return n;
}

}  // namespace engine::webtest
