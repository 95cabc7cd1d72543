// Tests set a console's settings as trv_lk.ini or the set-up dialogue
// would: the values the file keeps, taken all at once.
#pragma once

#include "core/settings.h"

namespace trv::testing {

// The values settings would be stored as (the address is the one entered).
inline StoredSettings StoredOf(const Settings& settings) {
  StoredSettings stored;
  stored.redundant = settings.Redundant();
  stored.userAddress = settings.UserAddress();
  stored.comPortIndex = settings.ComPortIndex();
  stored.baudIndex = settings.BaudIndex();
  stored.parityIndex = settings.ParityIndex();
  stored.displayType = settings.DisplayType();
  return stored;
}

// The settings with edit applied to their stored values.
template <class Edit>
void EditSettings(Settings& settings, Edit edit) {
  StoredSettings stored = StoredOf(settings);
  edit(stored);
  settings.Take(stored);
}

}  // namespace trv::testing
