// Helpers shared by the source files of the Bematech driver.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class TVendorLibrary;

namespace Bema {

bool Mp20();      // models 1, 2, 9
bool Fi32();      // models 14, 18, 19, 20, 27
bool Espanhol();  // model 21
bool BemaFI();    // Fi32 or Espanhol

void NaoLigada(const char *entrada);
QString Brancos(int n);
// Text the library wrote into a buffer, up to its first NUL.
QString LeBuffer(const QByteArray &buffer);

// Calls a library entry when bound; otherwise logs and answers 0, the code
// of a printer that did not respond.
template <typename... P, typename... A> int Chama(int (*f)(P...), const char *nome, A... a)
{
    if (!f) {
        NaoLigada(nome);
        return 0;
    }
    return f(a...);
}

} // namespace Bema

#define CHAMA(f, ...) Bema::Chama(f, #f __VA_OPT__(, ) __VA_ARGS__)

// Tests stand in for the library loader ("Mp20fi32.dll" -> another library,
// or none); an empty function restores TVendorLibrary::Load.
void SetCarregaBibliotecaBematech(std::function<TVendorLibrary *(const QString &)> carrega);
