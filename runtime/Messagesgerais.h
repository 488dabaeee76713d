// General texts of the shared package, such as the captions of the wait
// animation ("Connect", "ProcessWeb", "UnZipFiles", "DownLoad",
// "CompCacheData", "DowmCacheData", "GetDataServ"). Unknown keys give "".
#pragma once

#include <QString>

namespace Messagesgerais {

QString MsgG(const QString &key);

}  // namespace Messagesgerais

using Messagesgerais::MsgG;
