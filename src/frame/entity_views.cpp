// The views of a browse under its "Fereastra" pull-down: the menu of views,
// the chosen one marked, and the browse of an entity's own columns or of
// those followed by its supplementary fields'.
#include "frame/entity.h"

#include <algorithm>

namespace frame {

std::vector<std::string> markedViews(const std::vector<std::string>& names, int shown) {
  const bool blankLead =
      std::all_of(names.begin(), names.end(), [](const std::string& n) { return n.empty() || n[0] == ' '; });
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string t = names[i];
    if (t.empty()) {
      out.push_back(t);
      continue;
    }
    if (!blankLead) t.insert(0, 1, ' ');
    if (int(i) + 1 == shown) t[0] = '\x10';
    out.push_back(t);
  }
  return out;
}

EntityCommand viewsCommand(const std::string& text, const std::vector<std::string>& items, int view, int* chosen) {
  EntityCommand menu{text};
  menu.onRecord = false;
  const std::vector<std::string> marked = markedViews(items, view);
  for (int v = 1; v <= int(items.size()); ++v) {
    EntityCommand item{marked[size_t(v - 1)], [v, chosen](Runtime&) { *chosen = v; }, {}, false};
    // Another view ends the browse, so that it opens again in that view.
    item.endsBrowse = [v, view](Runtime&) { return v != view; };
    menu.items.push_back(item);
  }
  menu.current = std::max(1, view);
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
