/*
 * Points a camera view at an object by its row, id and shot, and after objects are renumbered
 * finds the same object again by id.
 */
#include "views/cam_view.h"

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

void CamView::SetViewedObject(int32_t new_object) {
  object = new_object;
  // A missing id reads as 0, which ResyncViewedObject takes as no id.
  object_uid = SafeStoreId(*doc, 0, OBJECT, new_object, kObjUidAttr);
  shot = SafeStoreInt(*doc, 0, OBJECT, new_object, OBJ_SHOT);
}

void CamView::ResyncViewedObject() {
  // With no id, or no object left with it, the view falls back to the document's active object.
  const int32_t found = object_uid ? FindIndexByUid(*doc, object_uid, OBJECT, kObjUidAttr) : -1;
  SetViewedObject(found >= 0 ? found : doc->active_object());
}

}  // namespace molt
