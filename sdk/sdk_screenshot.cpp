/*
 * Captures the frame into one fixed file and hands the picture to Android's share dialog.
 * SendScreenshotToPlatform writes the file first, stops there without a usable Java side, then
 * decodes it to a bitmap that OpenShareChooser publishes through the media store. Java failures
 * inside the try block end up in the log and not at the caller.
 */
#include "sdk/sdk_screenshot.h"

#include <string>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/java.h"
#include "sdk/vun_sdk_listener.h"

namespace vunsdk {

namespace {

using engine::Java;
using engine::JavaObject;

void OpenShareChooser(JavaObject bitmap) {
  JavaObject activity = Java::GetStatic<JavaObject>(engine::kJavaPlayerClass, "currentActivity");
  JavaObject resolver = Java::Call<JavaObject>(activity, "getContentResolver");
  // The share intent carries a content URI, not a file path, so the bitmap first goes into the
  // media store, and the text insertImage returns is parsed into that URI.
  std::string inserted = Java::CallStatic<std::string>("android.provider.MediaStore$Images$Media", "insertImage",
                                                       resolver, bitmap, kScreenshotFile, "");
  JavaObject uri = Java::CallStatic<JavaObject>("android.net.Uri", "parse", inserted);
  JavaObject intent = Java::New("android.content.Intent");
  // Intent's setters return the intent itself, hence the JavaObject result types; the results are
  // dropped because the object is changed in place.
  Java::Call<JavaObject>(intent, "setAction", "android.intent.action.SEND");
  Java::Call<JavaObject>(intent, "setType", "image/*");
  Java::Call<JavaObject>(intent, "putExtra", "android.intent.extra.STREAM", uri);
  Java::Call<JavaObject>(intent, "putExtra", "android.intent.extra.TEXT", "");
  JavaObject chooser = Java::CallStatic<JavaObject>("android.content.Intent", "createChooser", intent, "Share to");
  Java::Call<void>(activity, "startActivity", chooser);
}

}  // namespace

// False does not mean that the capture failed: it also covers the editor, no Java bridge, share
// being false and a Java exception.
bool SendScreenshotToPlatform(bool share) {
  std::string path = engine::Application::persistentDataPath() + "/" + kScreenshotFile;
  if (!VunSdkListener::CaptureScreenTo(path)) return false;
  if (engine::Application::isEditor() || !Java::Available()) return false;
  try {
    JavaObject bitmap = Java::CallStatic<JavaObject>("android.graphics.BitmapFactory", "decodeFile", path);
    if (!share) return false;
    OpenShareChooser(bitmap);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("screenshot: ") + e.what());
    return false;
  }
}

}  // namespace vunsdk
