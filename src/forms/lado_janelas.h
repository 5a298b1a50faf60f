#pragma once
// The first include of every header of the windows (forms/, the janelas/ wing of each side,
// host/): the windows' library, and whatever links it, is built with KT_LADO_JANELAS, the
// engines without it, so that an engine, or a test on the engines alone, that includes a
// window stops here, also when the window's header itself includes no widget.

#ifndef KT_LADO_JANELAS
#error "a header of the windows included where only the engines are linked: an engine includes no window"
#endif
