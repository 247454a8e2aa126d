#include "richtext/richtext_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/ui/ui_types.h"
#include "richtext/pic_mix_text.h"
#include "richtext/typewriter_effect.h"

void RegisterRichTextTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::RegisterUiTypes();
    using T = TypewriterEffect;
    engine::Reflect<T>("TypewriterEffect")
        .Base<engine::Behaviour>()
        .Field("charsPerSecond", &T::charsPerSecond)
        .Method("StartEffect", &T::StartEffect)
        .Method("Stop", &T::Stop);
    engine::Reflect<PicMixText>("PicMixText").Base<engine::Text>();
  });
}
