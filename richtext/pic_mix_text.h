// PicMixText: a Text that shows pictures (item, gear, emoji icons) over the gaps its quad tags leave.
//
//   SetVerticesDirty: parse the tags into _picList      (every text or layout change)
//   OnPopulateMesh:   blank each placeholder quad's texture coordinates, place each picture, queue
//                     all of them again into _drawQueue (the queue is never cleared)
//   Update:           draw one queued picture a frame; after a build, deactivate surplus children
//
// Child i shows picture i; child 0 is also the template further children are cloned from. Children are
// never destroyed, only deactivated and reused. A sprite that arrives after its child moved on to another
// picture is dropped. Main thread only.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/text.h"

namespace engine {
class RectTransform;
}

struct PicInfo {
  std::string _name;          // family "_" number, e.g. item_1001
  int _index = 0;             // in _picList: the tag's character index; in _drawQueue: the picture's ordinal
  engine::Vector2 _size;      // (size × width, size)
  engine::Vector3 _position;  // bottom-left corner in the text's local space
};

class PicMixText : public engine::Text {
 public:
  std::vector<PicInfo> _picList;
  std::deque<PicInfo> _drawQueue;
  engine::RectTransform* myPic = nullptr;
  bool endPop = false;

  void SetVerticesDirty() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  void DrawOne();
};
