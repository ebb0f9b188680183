#include "game/state/AssetBundleDocument.h"
