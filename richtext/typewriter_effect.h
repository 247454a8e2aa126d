// TypewriterEffect: types the text of the Text widget on its object back one character at a time.
//
// StartEffect takes the widget's text into `words` and clears the widget; every frame, once `timer`
// (scaled game time) reaches `charsPerSecond` (an interval in seconds, despite its name), one more UTF-16
// unit shows. Reaching the end, or Stop, shows all of `words` and calls the script's CsCall.WriterEnd.
// At most one character per frame. Reached from templates and by operation name (not script-visible).
// Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/ui/text.h"

class TypewriterEffect : public engine::Behaviour {
 public:
  float charsPerSecond = 0.2f;
  std::string words;
  bool isActive = false;
  float timer = 0;
  int currentPos = 0;
  engine::Text* myText = nullptr;

  void StartEffect();
  // Finishes at once; while idle it still shows the last stored `words` and calls WriterEnd (the
  // system's behaviour, kept on purpose).
  void Stop();

 protected:
  void Awake() override;
  void Update() override;

 private:
  void OnFinish();
  void Show(const std::string& t);
};
