#pragma once
// Software device context: not built yet.
namespace softgdi {}
