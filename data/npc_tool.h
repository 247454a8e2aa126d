// NpcTool: a designer's tool for placing NPC portraits in the four screen layouts (city, hall, and
// the gift view's left and right side) and keeping each NPC's placements in a table file beside the
// project's asset folder (npc_pos_table.h has the format). Not part of the game flow; no script
// access. The tool scene (app/Resources/NpcTool.scene.json) puts it on an object whose children are
// the views and whose buttons call its operations by name.
//
// At Start: SkeletonPath = assetFolder / npcFolder (the NPC template folder), npcTablePath = the
// configured file name in the asset folder's parent (the project root when the folder is "Assets"),
// the views and portrait parents are found below the tool's object, then LoadAllNpcData.
//
// Each frame while showObj is set, txtPos shows lhName and showObj's placement. In LateUpdate (after
// every Update) a left-button drag moves showObj by 10 units per frame in the mouse's direction.
//
// Failures are reported by the log only: "无法读取 tempNpcPos.csv!!!" when reading stops at a bad row
// (the rows before it stay), "保存失败!!!" when the table cannot be written (the old file is kept:
// the write is atomic). Main thread only.
#pragma once
#include <string>
#include <vector>

#include "data/npc_pos_table.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

enum class ShowMode { City = 0, ZengLi = 1, NeiTang = 2 };

class NpcTool : public engine::Behaviour {
 public:
  // The project's asset folder; empty: Application::dataPath() (qvclient's --app-dir).
  std::string assetFolder;
  // The NPC template folder below the asset folder.
  std::string npcFolder = "Res/Npc";
  std::string npcTablePath = "tempNpcPoc.csv";
  std::string SkeletonPath;

  engine::Ref<engine::GameObject> scrollView, listGrid;
  engine::Ref<engine::GameObject> scrollItem;  // cloned for each NPC: a button with a text label
  engine::Ref<engine::Text> txtPos;
  // Where the record button takes the name from; empty text: the NPC picked in the list.
  engine::Ref<engine::InputField> nameInput;
  std::string lhName;

  engine::Ref<engine::GameObject> cityView, neitangView, zengliView, topView;
  engine::Ref<engine::GameObject> cityRoot, neiRoot, zengRoot_left, zengRoot_right;
  engine::Ref<engine::GameObject> cityObj, neiObj, zengObj_left, zengObj_right;
  engine::Ref<engine::GameObject> showObj;
  ShowMode smode = ShowMode::City;

  static constexpr float kDragStep = 10;

  void OnClickNpcList();
  // Hides the list; the item's name becomes lhName (the name the record button uses).
  void OnSelectNpc(engine::GameObject* item);
  void OnClickSwitch2City();
  void OnClickSwitch2Zm();
  void OnClickSwitch2Neitang();
  void ChangeViewActive();
  void SwitchZengLiView();
  // Records the four portraits' placements under `curName`; nothing for an empty name.
  void AlterCurrentShow(const std::string& curName);
  // The record button: AlterCurrentShow with nameInput's text, or lhName when that is empty.
  void OnClickRecord();
  void SaveAllNpcData();
  void LoadAllNpcData();
  void RefreshView() {}
  void OnClickFocusObject() {}

  const NpcPosDic& npcPosDic() const { return _npcPosDic; }
  // The label text for a name and a placement.
  static std::string PosText(const std::string& name, const NpcPlacement& p);
  // The table's place for an asset folder and a file name: the file in the folder's parent.
  static std::string TablePathFor(const std::string& assetFolder, const std::string& fileName);

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void SwitchTo(ShowMode mode);
  void FillList(const std::vector<std::string>& names);

  NpcPosDic _npcPosDic;
  std::vector<engine::Ref<engine::GameObject>> items_;  // list items made by FillList
  bool dragging_ = false;
  engine::Vector3 dragFrom_;
};

void RegisterNpcToolTypes();
