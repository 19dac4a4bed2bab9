// The program's own pages live under one origin of its own URI scheme: only they are
// shown, and only they may reach the native part.
#pragma once

namespace penrook {

inline constexpr char kAppScheme[] = "penrook";
inline constexpr char kAppOrigin[] = "penrook://app/";

// Whether `uri` names a page of the program's own origin; a null `uri` does not.
bool is_app_uri(const char* uri);

}  // namespace penrook
