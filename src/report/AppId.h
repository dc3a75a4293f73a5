// The vendor's id of this application: the analytics library reports under
// it, the gateway answers by it and the CDN files the package under it.
#pragma once

inline constexpr char kAppId[] = "81974195";
