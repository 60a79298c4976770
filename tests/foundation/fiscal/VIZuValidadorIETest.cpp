#include "foundation/fiscal/VIZuValidador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// State registrations. The check digits below were computed from each state
// tax authority's published rule, outside this code base, never by the engine
// under test: for every state (and form) one valid registration and one with
// a wrong check digit (for two-digit states each digit wrong in turn). All run
// with ExibeDigitoCorreto, so a failure also shows which digit was recomputed.

namespace vizu {
namespace {

struct CasoIE {
  std::string uf;
  std::string inscricao;
  std::string mensagem;  // "" = valid
};

std::string ValidarIE(const std::string& ie, const std::string& uf, bool exibir = true,
                      bool ajustar = false, std::string* validado = nullptr) {
  TVIZuValidador v;
  v.SetTipoDocto(docInscEst);
  v.SetDocumento(ie);
  v.SetComplemento(uf);
  v.SetExibeDigitoCorreto(exibir);
  v.SetAjustarTamanho(ajustar);
  const bool ok = v.Validar();
  EXPECT_EQ(ok, v.MsgErro().empty());
  if (validado) *validado = v.DoctoValidado();
  return v.MsgErro();
}

TEST(VIZuValidadorIE, DigitosCalculadosPelasRegrasPublicadas) {
  const std::vector<CasoIE> casos = {
    {"AC", "016465814", ""},  // AC 9
    {"AC", "016465815", "Insc.Estadual inválida para AC Dígito verificador inválido... Calculado: 4"},  // AC 9 wrong digit
    {"AC", "0169983958347", ""},  // AC 13
    {"AC", "0169983958357", "Insc.Estadual inválida para AC Dígito verificador inválido... Calculado: 4"},  // AC 13 wrong first digit
    {"AC", "0169983958348", "Insc.Estadual inválida para AC Dígito verificador inválido... Calculado: 7"},  // AC 13 wrong second digit
    {"AL", "247354015", ""},  // AL
    {"AL", "247354016", "Insc.Estadual inválida para AL Dígito verificador inválido... Calculado: 5"},  // AL wrong digit
    {"AL", "249318890", ""},  // AL remainder 10
    {"AL", "249318891", "Insc.Estadual inválida para AL Dígito verificador inválido... Calculado: 0"},  // AL remainder 10 wrong digit
    {"AP", "030010379", ""},  // AP first range
    {"AP", "030010370", "Insc.Estadual inválida para AP Dígito verificador inválido... Calculado: 9"},  // AP first range wrong digit
    {"AP", "030172367", ""},  // AP second range
    {"AP", "030172368", "Insc.Estadual inválida para AP Dígito verificador inválido... Calculado: 7"},  // AP second range wrong digit
    {"AP", "030187551", ""},  // AP second range digit 11
    {"AP", "030187552", "Insc.Estadual inválida para AP Dígito verificador inválido... Calculado: 1"},  // AP second range digit 11 wrong digit
    {"AP", "030239257", ""},  // AP third range
    {"AP", "030239258", "Insc.Estadual inválida para AP Dígito verificador inválido... Calculado: 7"},  // AP third range wrong digit
    {"AM", "581987039", ""},  // AM
    {"AM", "581987030", "Insc.Estadual inválida para AM Dígito verificador inválido... Calculado: 9"},  // AM wrong digit
    {"BA", "313072077", ""},  // BA 9 modulo 10
    {"BA", "313072078", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 7"},  // BA 9 modulo 10 wrong last digit
    {"BA", "313072087", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 7"},  // BA 9 modulo 10 wrong eighth digit
    {"BA", "773572526", ""},  // BA 9 modulo 11
    {"BA", "773572527", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 6"},  // BA 9 modulo 11 wrong last digit
    {"BA", "773572536", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 2"},  // BA 9 modulo 11 wrong eighth digit
    {"BA", "287276422", ""},  // BA 9 second digit 8, modulo 10
    {"BA", "287276423", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 2"},  // BA 9 second digit 8, modulo 10 wrong last digit
    {"BA", "287276432", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 2"},  // BA 9 second digit 8, modulo 10 wrong eighth digit
    {"BA", "000295491", ""},  // BA 8 modulo 10
    {"BA", "000295492", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 1"},  // BA 8 modulo 10 wrong last digit
    {"BA", "000295401", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 9"},  // BA 8 modulo 10 wrong eighth digit
    {"BA", "091905063", ""},  // BA 8 modulo 11
    {"BA", "091905064", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 3"},  // BA 8 modulo 11 wrong last digit
    {"BA", "091905073", "Insc.Estadual inválida para BA Dígito verificador inválido... Calculado: 6"},  // BA 8 modulo 11 wrong eighth digit
    {"CE", "042156491", ""},  // CE
    {"CE", "042156492", "Insc.Estadual inválida para CE Dígito verificador inválido... Calculado: 1"},  // CE wrong digit
    {"DF", "0738283942160", ""},  // DF 07
    {"DF", "0738283942170", "Insc.Estadual inválida para DF Dígito verificador inválido... Calculado: 6"},  // DF 07 wrong first digit
    {"DF", "0738283942161", "Insc.Estadual inválida para DF Dígito verificador inválido... Calculado: 0"},  // DF 07 wrong second digit
    {"DF", "0833830270660", ""},  // DF 08
    {"DF", "0833830270670", "Insc.Estadual inválida para DF Dígito verificador inválido... Calculado: 6"},  // DF 08 wrong first digit
    {"DF", "0833830270661", "Insc.Estadual inválida para DF Dígito verificador inválido... Calculado: 0"},  // DF 08 wrong second digit
    {"ES", "824807790", ""},  // ES
    {"ES", "824807791", "Insc.Estadual inválida para ES Dígito verificador inválido... Calculado: 0"},  // ES wrong digit
    {"GO", "117078115", ""},  // GO 10/11
    {"GO", "117078116", "Insc.Estadual inválida para GO Dígito verificador inválido... Calculado: 5"},  // GO 10/11 wrong digit
    {"GO", "220308756", ""},  // GO 2x
    {"GO", "220308757", "Insc.Estadual inválida para GO Dígito verificador inválido... Calculado: 6"},  // GO 2x wrong digit
    {"GO", "101123401", ""},  // GO range remainder 1
    {"GO", "101123402", "Insc.Estadual inválida para GO Dígito verificador inválido... Calculado: 1"},  // GO range remainder 1 wrong digit
    {"GO", "207106070", ""},  // GO remainder 1 outside range
    {"GO", "207106071", "Insc.Estadual inválida para GO Dígito verificador inválido... Calculado: 0"},  // GO remainder 1 outside range wrong digit
    {"MA", "126541108", ""},  // MA
    {"MA", "126541109", "Insc.Estadual inválida para MA Dígito verificador inválido... Calculado: 8"},  // MA wrong digit
    {"MT", "49468749635", ""},  // MT 11
    {"MT", "49468749636", "Insc.Estadual inválida para MT Dígito verificador inválido... Calculado: 5"},  // MT 11 wrong digit
    {"MT", "00103856943", ""},  // MT 9 completed
    {"MT", "00103856944", "Insc.Estadual inválida para MT Dígito verificador inválido... Calculado: 3"},  // MT 9 completed wrong digit
    {"MS", "283395311", ""},  // MS
    {"MS", "283395312", "Insc.Estadual inválida para MS Dígito verificador inválido... Calculado: 1"},  // MS wrong digit
    {"MG", "7711058482929", ""},  // MG
    {"MG", "7711058482939", "Insc.Estadual inválida para MG Dígito verificador inválido... Calculado: 2"},  // MG wrong first digit
    {"MG", "7711058482920", "Insc.Estadual inválida para MG Dígito verificador inválido... Calculado: 9"},  // MG wrong second digit
    {"PA", "157688968", ""},  // PA
    {"PA", "157688969", "Insc.Estadual inválida para PA Dígito verificador inválido... Calculado: 8"},  // PA wrong digit
    {"PB", "167522213", ""},  // PB
    {"PB", "167522214", "Insc.Estadual inválida para PB Dígito verificador inválido... Calculado: 3"},  // PB wrong digit
    {"PR", "0339489564", ""},  // PR
    {"PR", "0339489574", "Insc.Estadual inválida para PR Dígito verificador inválido... Calculado: 6"},  // PR wrong first digit
    {"PR", "0339489565", "Insc.Estadual inválida para PR Dígito verificador inválido... Calculado: 4"},  // PR wrong second digit
    {"PE", "443839328", ""},  // PE 9
    {"PE", "443839338", "Insc.Estadual inválida para PE Dígito verificador inválido... Calculado: 2"},  // PE 9 wrong first digit
    {"PE", "443839329", "Insc.Estadual inválida para PE Dígito verificador inválido... Calculado: 8"},  // PE 9 wrong second digit
    {"PE", "18972884402026", ""},  // PE 14
    {"PE", "18972884402027", "Insc.Estadual inválida para PE Dígito verificador inválido... Calculado: 6"},  // PE 14 wrong digit
    {"PE", "18276356044851", ""},  // PE 14 remainder 0
    {"PE", "18276356044852", "Insc.Estadual inválida para PE Dígito verificador inválido... Calculado: 1"},  // PE 14 remainder 0 wrong digit
    {"PI", "194513599", ""},  // PI
    {"PI", "194513590", "Insc.Estadual inválida para PI Dígito verificador inválido... Calculado: 9"},  // PI wrong digit
    {"RJ", "84471151", ""},  // RJ
    {"RJ", "84471152", "Insc.Estadual inválida para RJ Dígito verificador inválido... Calculado: 1"},  // RJ wrong digit
    {"RN", "206331207", ""},  // RN 9
    {"RN", "206331208", "Insc.Estadual inválida para RN Dígito verificador inválido... Calculado: 7"},  // RN 9 wrong digit
    {"RN", "2044360683", ""},  // RN 10
    {"RN", "2044360684", "Insc.Estadual inválida para RN Dígito verificador inválido... Calculado: 3"},  // RN 10 wrong digit
    {"RS", "9722380910", ""},  // RS
    {"RS", "9722380911", "Insc.Estadual inválida para RS Dígito verificador inválido... Calculado: 0"},  // RS wrong digit
    {"RO", "937158721", ""},  // RO 9
    {"RO", "937158722", "Insc.Estadual inválida para RO Dígito verificador inválido... Calculado: 1"},  // RO 9 wrong digit
    {"RO", "56939887474011", ""},  // RO 14
    {"RO", "56939887474012", "Insc.Estadual inválida para RO Dígito verificador inválido... Calculado: 1"},  // RO 14 wrong digit
    {"RO", "18575005779831", ""},  // RO 14 remainder 0
    {"RO", "18575005779832", "Insc.Estadual inválida para RO Dígito verificador inválido... Calculado: 1"},  // RO 14 remainder 0 wrong digit
    {"RR", "245390198", ""},  // RR
    {"RR", "245390199", "Insc.Estadual inválida para RR Dígito verificador inválido... Calculado: 8"},  // RR wrong digit
    {"SC", "967973511", ""},  // SC
    {"SC", "967973512", "Insc.Estadual inválida para SC Dígito verificador inválido... Calculado: 1"},  // SC wrong digit
    {"SE", "202894541", ""},  // SE
    {"SE", "202894542", "Insc.Estadual inválida para SE Dígito verificador inválido... Calculado: 1"},  // SE wrong digit
    {"SP", "400513660990", ""},  // SP 12
    {"SP", "400513661990", "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 0"},  // SP 12 wrong ninth digit
    {"SP", "400513660991", "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 0"},  // SP 12 wrong twelfth digit
    {"SP", "699787430103", ""},  // SP 12 remainder 10
    {"SP", "699787431103", "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 0"},  // SP 12 remainder 10 wrong ninth digit
    {"SP", "699787430104", "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 3"},  // SP 12 remainder 10 wrong twelfth digit
    {"SP", "P909272970183", ""},  // SP P
    {"SP", "P909272971183", "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 0"},  // SP P wrong digit
    {"TO", "29027822845", ""},  // TO 11
    {"TO", "29027822846", "Insc.Estadual inválida para TO Dígito verificador inválido... Calculado: 5"},  // TO 11 wrong digit
    {"TO", "775120820", ""},  // TO 9
    {"TO", "775120821", "Insc.Estadual inválida para TO Dígito verificador inválido... Calculado: 0"},  // TO 9 wrong digit
  };
  for (const CasoIE& c : casos) {
    SCOPED_TRACE(c.uf + " " + c.inscricao);
    EXPECT_EQ(ValidarIE(c.inscricao, c.uf), c.mensagem);
  }
}

// The example registrations the state tax authorities publish, punctuated as
// printed there.
TEST(VIZuValidadorIE, ExemplosPublicados) {
  const std::vector<CasoIE> casos = {
      {"AC", "01.004.823/001-12", ""},     {"AL", "240000048", ""},
      {"AP", "030123459", ""},             {"AM", "04.145.871-0", ""},
      {"BA", "123456-63", ""},             {"BA", "612345-57", ""},
      {"CE", "06000001-5", ""},            {"DF", "07300001001-09", ""},
      {"GO", "10.987.654-7", ""},          {"MA", "120000385", ""},
      {"MT", "0013000001-9", ""},          {"MS", "283115947", ""},
      {"MG", "062.307.904/0081", ""},      {"PA", "15-999999-5", ""},
      {"PB", "16000001-7", ""},            {"PR", "123.45678-50", ""},
      {"PE", "0321418-40", ""},            {"PE", "18.1.001.0000004-9", ""},
      {"RJ", "99.999.99-3", ""},           {"RN", "20.040.040-1", ""},
      {"RN", "20.0.040.040-0", ""},        {"RS", "224/3658792", ""},
      {"RO", "101.62521-3", ""},           {"RO", "0000000062521-3", ""},
      {"RR", "24006628-1", ""},            {"SC", "251.040.852", ""},
      {"SE", "27123456-3", ""},            {"SP", "110.042.490.114", ""},
      {"SP", "P-01100424.3/002", ""},      {"TO", "29010227836", ""},
  };
  for (const CasoIE& c : casos) {
    SCOPED_TRACE(c.uf + " " + c.inscricao);
    EXPECT_EQ(ValidarIE(c.inscricao, c.uf), c.mensagem);
  }
}

TEST(VIZuValidadorIE, MensagensDasEtapas) {
  const std::string p = "Insc.Estadual inválida para ";
  const std::vector<CasoIE> casos = {
      // ISENTO: any case, blanks around, even without a UF.
      {"", "isento", ""},
      {"XX", "  Isento ", ""},
      {"", "110042490114", "Informe a UF no campo Complemento"},
      {"sp", "110042490114", "UF inválido: sp"},
      {"AC,AL", "016465814", "UF inválido: AC,AL"},
      {"SP", "11004249011A", "Caracteres inválidos na Inscrição Estadual"},
      {"SP", "1", "Caracteres inválidos na Inscrição Estadual"},
      {"SP", "X10042490114", "Caracteres inválidos na Inscrição Estadual"},
      {"EX", "123456", p + "EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados somente 6 caracteres."},
      {"AC", "0100482300", p + "AC Tamanho inválido: Esperado 13 caracteres, mas foram digitados somente 10 caracteres."},
      {"SP", "11004249011", p + "SP Tamanho inválido: Esperado 12 caracteres, mas foram digitados somente 11 caracteres."},
      // "P" and digits passes the character test but not the position test.
      {"SC", "P51040852", p + "SC Dígito 1 deveria ser 0-9 "},
      {"MA", "P20000385", p + "MA Dígito 1 deveria ser 1 "},
      {"AL", "250000048", p + "AL Dígito 2 deveria ser 4 "},
      {"RJ", "29999993", p + "RJ Dígito 1 deveria ser 1,7,8,9 "},
      {"RO", "001625213", p + "RO Dígito 1 deveria ser 1-9 "},
      {"DF", "0930000100109", p + "DF Dígito 2 deveria ser 7,8 "},
      {"TO", "29050227836", p + "TO Dígito 4 deveria ser 1,2,3,9 "},
      {"SP", "P0110042430A2", "Caracteres inválidos na Inscrição Estadual"},
      // GO: the prefix message stands when nothing later fails...
      {"GO", "159876540", p + "GO Prefixo IE Inválido 10 ou 11 / 20 a 29"},
      // ... and a later failure replaces it.
      {"GO", "159876541", p + "GO Dígito verificador inválido... Calculado: 0"},
      {"GO", "309876540", p + "GO Dígito 1 deveria ser 1,2 "},
  };
  for (const CasoIE& c : casos) {
    SCOPED_TRACE(c.uf + " " + c.inscricao);
    EXPECT_EQ(ValidarIE(c.inscricao, c.uf), c.mensagem);
  }
  EXPECT_EQ(ValidarIE("110042490115", "SP", false),
            p + "SP Dígito verificador inválido.");
}

TEST(VIZuValidadorIE, CompletacaoECorte) {
  std::string validado;
  // BA: eight digits are completed to nine whatever AjustarTamanho says.
  EXPECT_EQ(ValidarIE("123456-63", "BA", true, false, &validado), "");
  EXPECT_EQ(validado, "012345663");
  // MT: nine digits are completed to eleven.
  EXPECT_EQ(ValidarIE("130000019", "MT", true, false, &validado), "");
  EXPECT_EQ(validado, "00130000019");
  // AjustarTamanho completes short registrations on the left...
  EXPECT_EQ(ValidarIE("82560003", "SC", true, true, &validado),
            ValidarIE("082560003", "SC"));
  EXPECT_EQ(validado, "082560003");
  EXPECT_EQ(ValidarIE("4.145.871-0", "AM", true, true, &validado), "");
  EXPECT_EQ(validado, "041458710");
  // Completion cannot invent a fixed prefix.
  EXPECT_EQ(ValidarIE("1600001-7", "PB", true, true, &validado),
            "Insc.Estadual inválida para PB Dígito 1 deveria ser 1 ");
  EXPECT_EQ(validado, "016000017");
  // ... and cuts long ones to their first characters: SP with 13 digits is
  // judged on its first 12.
  EXPECT_EQ(ValidarIE("1100424901149", "SP", true, true, &validado), "");
  EXPECT_EQ(validado, "110042490114");
  EXPECT_EQ(ValidarIE("1100424901149", "SP", true, false),
            "Insc.Estadual inválida para SP Tamanho inválido: Esperado 12 caracteres, mas foram "
            "digitados somente 13 caracteres.");
}

TEST(VIZuValidadorIE, MascaraEFormatacao) {
  struct CasoMascara {
    std::string inscricao;
    std::string uf;
    std::string formatada;
  };
  const std::vector<CasoMascara> casos = {
      {"0100482300112", "AC", "01.004.823/001-12"},
      {"240000048", "al", "240000048"},
      {"041458710", "AM", "04.145.871-0"},
      {"012345663", "BA", "0123456-63"},
      {"060000015", "CE", "06000001-5"},
      {"0730000100109", "DF", "07300001001-09"},
      {"109876547", "GO", "10.987.654-7"},
      {"00130000019", "MT", "0013000001-9"},
      {"0623079040081", "MG", "062.307.904/0081"},
      {"159999995", "PA", "15-999999-5"},
      {"1234567850", "PR", "123.45678-50"},
      {"032141840", "PE", "0321418-40"},
      {"18100100000049", "PE", "18.1.001.0000004-9"},
      {"99999993", "RJ", "99.999.99-3"},
      {"200400401", "RN", "20.040.040-1"},
      {"2000400400", "RN", "20.0.040.040-0"},
      {"2243658792", "RS", "224/3658792"},
      {"101625213", "RO", "101.62521-3"},
      {"00000000625213", "RO", "0000000062521-3"},
      {"251040852", "SC", "251.040.852"},
      {"110042490114", "SP", "110.042.490.114"},
      {"P011004243002", "SP", "P-01100424.3/002"},
      {"29010227836", "TO", "29.01.022783-6"},
      {"290102278", "TO", "29.010.227-8"},
      {"12345", "EX", "12345"},
      {"110.042.490.114", "SP", "110.042.490.114"},
      {" isento ", "SP", " isento "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uf + " " + c.inscricao);
    EXPECT_EQ(InscricaoEstadualFormatada(c.inscricao, c.uf), c.formatada);
  }
  EXPECT_EQ(MascaraInscricaoEstadual("12345", "XX"), "*****");
  EXPECT_EQ(MascaraInscricaoEstadual("P", "SP"), "***.***.***.***");
  EXPECT_EQ(MascaraInscricaoEstadual("12345678901234", "ro"), "*************-*");
}

}  // namespace
}  // namespace vizu
