/*
 * Looks up general texts by key in the "Messagesgerais" catalogue, which is built once on first
 * call.
 */
#include "runtime/Messagesgerais.h"

#include "runtime/Tec_msg.h"

namespace Messagesgerais {

QString MsgG(const QString &key)
{
    static const TMessages catalogue(QStringLiteral("Messagesgerais"));
    return catalogue.Msg(key);
}

}  // namespace Messagesgerais
