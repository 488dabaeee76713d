/*
 * Trad, called on new forms and data modules, leaves them unchanged.
 */
#include "runtime/Trad_utl.h"

namespace Trad_utl {

void Trad(QObject *component)
{
    Q_UNUSED(component);
}

}  // namespace Trad_utl
