#pragma once

namespace fp {

class GameObject;
class GarageScreens;

// The garage's BEST PULLS screen: the longest recorded pull of every vehicle at every level,
// with its distance and date, each opening the replay viewer; recordings that no longer read
// are listed as unreadable. It also holds the ghost's on/off switch. A BEST PULLS button
// under the career card opens it. `menu` is the garage menu's object.
void AddBestPullsScreen(GameObject& menu, GarageScreens& screens);

}  // namespace fp
