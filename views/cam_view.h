// CamView: the record of a camera view window, as the scene document and the projections read
// it: the document, the object and shot it shows, its instance number, and how the shot's
// image is laid into the window (image size, zoom, offsets). The window keeps the record
// current; a view registers its record with the document (SceneDocument::AddCamView) while
// it exists.
#pragma once

#include <cstdint>

#include "scene/unique_id.h"

namespace molt {

class SceneDocument;

struct CamView {
  // Views with an instance number above this one float in windows of their own.
  static constexpr int32_t kLastPaneInstance = 3;

  SceneDocument* doc = nullptr;
  int32_t object = 0;        // the viewed camera or object
  UniqueId object_uid = 0;   // its id, to find it again after renumbering
  int32_t shot = 0;          // the viewed shot
  int32_t instance = 0;
  bool has_focus = false;    // the window has the keyboard focus
  int32_t image_width = 0;   // the displayed image size, pixels
  int32_t image_height = 0;
  double zoom_x = 1;         // view pixels per image pixel
  double zoom_y = 1;
  double pan_x = 0;          // view pixels
  double pan_y = 0;

  bool IsFloating() const { return instance > kLastPaneInstance; }
  // Makes the view show an object: its row, id (object attribute 58) and shot.
  void SetViewedObject(int32_t new_object);
  // Finds the viewed object again by its id; when it is gone the view shows the active object.
  void ResyncViewedObject();
};

}  // namespace molt
