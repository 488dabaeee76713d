// Translation hook of forms and data modules, called when they are created.
// No translation source exists yet, so the texts stay as the catalogues give
// them; the form is left untouched and usable.
#pragma once

class QObject;

namespace Trad_utl {

void Trad(QObject *component);

}  // namespace Trad_utl

using Trad_utl::Trad;
