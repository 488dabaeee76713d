// Scrambling of stored values and hashing of passwords.
//
// Cripto/Uncripto are a reversible, deterministic pair for values the till
// must read back (printer register fields, identification records). They keep
// the length and give printable text, but the key is in the program: they
// hide values from casual reading and editing, they do not protect secrets.
//
// Passwords are never stored reversibly. CriptoPlus gives a salted one-way
// PBKDF2-HMAC-SHA256 form "PBKDF2$<iterations>$<salt>$<hash>" (base64), a
// new salt each call, so two calls for the same password differ: compare
// with SenhaOK, never by equality. A password stored in any older scrambled
// form is not accepted by SenhaOK; such an operator needs a new password.
#pragma once

#include <QString>

namespace Criptografa {

// Levels fixed for each kind of stored value; every writer and reader of a
// value uses the same one.
constexpr int NivelRegistroEcf = 7;       // printer register fields
constexpr int NivelIdentificacao = 5;     // fiscal and maker identification files

QString Cripto(const QString &text, int level);
QString Uncripto(const QString &text, int level);

QString CriptoPlus(const QString &password);
// True when `stored` is a CriptoPlus form of `typed`; false for anything else
// (empty, malformed, older forms). The hash comparison takes constant time.
bool SenhaOK(const QString &typed, const QString &stored);

// Iterations of new hashes; stored hashes keep the count they were made with.
int IteracoesSenha();
void SetIteracoesSenha(int iterations);  // lower only in tests

}  // namespace Criptografa

using Criptografa::Cripto;
using Criptografa::Uncripto;
using Criptografa::CriptoPlus;
using Criptografa::SenhaOK;
