// The pure rules of the login server: the merge of group rights and the
// password picture.
#include "startup/Srv_Zov00001.h"

#include <gtest/gtest.h>

namespace {

using Srv_Zov00001::LePictSenha;
using Srv_Zov00001::MesclaDireitos;
using Srv_Zov00001::VerificaPictSenha;

struct MergeCase
{
    QStringList grupos;
    QString esperado;
};

class RightsMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RightsMerge, MergesPositionByPosition)
{
    const MergeCase &c = GetParam();
    EXPECT_EQ(MesclaDireitos(c.grupos), c.esperado);
    // Row order never changes the result.
    QStringList invertido(c.grupos.rbegin(), c.grupos.rend());
    EXPECT_EQ(MesclaDireitos(invertido), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsMerge,
    ::testing::Values(MergeCase{{"SNC", "NCN"}, "SCC"},
                      // The longest string rules, whichever comes first.
                      MergeCase{{"SN", "NNS"}, "SNS"},
                      MergeCase{{"C", "NNNC"}, "CNNC"},
                      // Blanks and unknown letters are refusals.
                      MergeCase{{"S X", "N  "}, "SNN"},
                      MergeCase{{"C", "N"}, "C"},
                      MergeCase{{"NCS", "SNN", "NNC"}, "SCS"},
                      MergeCase{{"", ""}, ""}));

struct PictCase
{
    QString picture;
    int tamanho, letras, digitos;
};

class PasswordPicture : public ::testing::TestWithParam<PictCase> {};

TEST_P(PasswordPicture, ReadsLengthAndDemands)
{
    const PictCase &c = GetParam();
    const auto p = LePictSenha(c.picture);
    EXPECT_EQ(p.tamanho, c.tamanho) << c.picture.toStdString();
    EXPECT_EQ(p.letras, c.letras) << c.picture.toStdString();
    EXPECT_EQ(p.digitos, c.digitos) << c.picture.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPicture,
    ::testing::Values(PictCase{"XXXXXX[M2]", 6, 2, 0},
                      PictCase{"  XXXX[N1][M3]  ", 4, 3, 1},
                      PictCase{"XXXXXXXX", 8, 0, 0},
                      PictCase{"XXX[M]", 3, 0, 0},          // a demand without digits asks nothing
                      PictCase{"XXX[M 1x2]", 3, 12, 0},     // other characters are skipped
                      PictCase{"XX[N3", 2, 0, 3},           // no "]": up to the end
                      PictCase{"[M1]", 0, 1, 0},
                      PictCase{"", 0, 0, 0}));

struct CheckCase
{
    QString picture, senha, veredito;
};

class PasswordCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PasswordCheck, Verdict)
{
    const CheckCase &c = GetParam();
    EXPECT_EQ(VerificaPictSenha(LePictSenha(c.picture), c.senha), c.veredito)
        << c.picture.toStdString() << " / " << c.senha.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordCheck,
    ::testing::Values(
        // Length is tested before letters.
        CheckCase{"XXXXXX[M2]", "ab1", "ERRO_TAMANHO"},
        CheckCase{"XXXXXX[M2]", "AB123", "ERRO_TAMANHO"},
        // Blanks at the ends don't count for the length...
        CheckCase{"XXXXXX", "  ABC1  ", "ERRO_TAMANHO"},
        CheckCase{"XXXXXX", "ABC123", "OK"},
        // ...lower-case letters don't count as letters.
        CheckCase{"XXXXXX[M2]", "abcd12", "ERRO"},
        CheckCase{"XXXXXX[M2]", "Abcd12", "ERRO"},
        CheckCase{"XXXXXX[M2]", "ABcd12", "OK"},
        CheckCase{"XXXX[N2]", "ABCD1", "ERRO"},
        CheckCase{"XXXX[N2][M1]", "abc12", "ERRO"},
        CheckCase{"XXXX[N2][M1]", "aBc12", "OK"},
        CheckCase{"", "", "OK"}));

}  // namespace
