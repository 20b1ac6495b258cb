// The views of a browse under its "Fereastra" pull-down: the menu of views,
// the chosen one marked, and the browse of an entity's own columns or of
// those followed by its supplementary fields'.
#include "frame/entity.h"

namespace frame {

EntityCommand viewsCommand(const std::string& text, const std::vector<std::string>& items, int view, int* chosen) {
  EntityCommand menu{text};
  menu.onRecord = false;
  for (int v = 1; v <= int(items.size()); ++v) {
    std::string t = items[size_t(v - 1)];
    if (v == view && !t.empty()) t[0] = '\x10';
    EntityCommand item{t, [v, chosen](Runtime&) { *chosen = v; }, {}, false};
    // Another view ends the browse, so that it opens again in that view.
    item.endsBrowse = [v, view](Runtime&) { return v != view; };
    menu.items.push_back(item);
  }
  return menu;
}

// Called by entityBrowse: false when the entity has no views to offer.
bool entityBrowseViews(Runtime& rt, const Entity& base) {
  const EntityViews& views = base.views;
  if (views.own.empty() || !entityHasSupplementary(rt, base)) return false;
  int view = 1;
  for (;;) {
    Entity b = base;
    b.views = {};
    if (view == 2) b.columns = supplementaryView(rt, base, base.columns, views.priorities);
    if (views.shortTexts)
      for (EntityCommand& c : b.commands) {
        if (c.text == "Listare selectiva ") c.text = "Listare sel. ";
        if (c.leave) c.text = "Esc-rev.";
      }
    int chosen = 0;
    b.commands.insert(b.commands.begin(), viewsCommand("Fereastra ", {views.own, views.extra}, view, &chosen));
    entityBrowse(rt, b);
    if (!chosen || chosen == view) break;
    view = chosen;
  }
  return true;
}

}  // namespace frame
