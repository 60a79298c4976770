#include "foundation/fiscal/fscAuxiliar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/util/VIZuUtilXMLHTML.h"

namespace vizu {
namespace {

// Keys checked by hand: weights 4 3 2 9 8 ... 2 over the 43 digits, digit
// 11 - (sum mod 11). The CNPJ 11.222.333/0001-81 and the CPF 123.456.789-09
// are valid.
constexpr const char* kChaveCNPJ = "35230911222333000181550010000001231876543211";
// Series 920 of model 55 with emission type 1: the issuer is a CPF.
constexpr const char* kChaveCPF = "35230900012345678909559200000001231876543210";

TEST(fscAuxiliarTexto, PrepararTextoXml) {
  struct Caso {
    bool espacos;
    std::string texto;
    bool acentos;
    bool quebras;
    std::string quebra;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {true, "Caf\u00e9 & a   b", true, true, ";", "Cafe &amp; a b"},
      {false, "Caf\u00e9 & a   b", true, true, ";", "Cafe &amp; a   b"},
      {true, "Caf\u00e9 & a   b", false, false, ";", "Caf\u00e9 &amp; a b"},
      {false, "<a href=\"x\">O'Neil</a>", false, false, "", "&lt;a href=&quot;x&quot;&gt;O&#39;Neil&lt;/a&gt;"},
      {true, "  linha1\r\nlinha2\nlinha3  ", false, true, ";", "linha1;linha2;linha3"},
      {true, "linha1\r\nlinha2", false, false, ";", "linha1\r\nlinha2"},
      // Accent removal turns control characters (a tab) into blanks, which
      // then collapse.
      {true, "a\t  b", true, false, "", "a b"},
      // Outside Windows-1252: "?".
      {true, "x\u4e2dy", false, false, "", "x?y"},
      {true, "", true, true, ";", ""},
      // A leading break becomes the replacement, which is not trimmed; a
      // text of blanks and breaks only stays empty.
      {true, "\nabc \r", true, true, ";", ";abc ;"},
      {true, " \r\n ", true, true, ";", ""},
      // Windows-1252 characters stay without accent removal and become
      // blanks with it; a malformed byte is "?".
      {true, "\u20ac 5 \u00d7 2", false, false, "", "\u20ac 5 \u00d7 2"},
      {true, "\u20ac 5 \u00d7 2", true, false, "", "5 x 2"},
      {true, "a\xff" "b", false, false, "", "a?b"},
      {true, "\u00c1GUA \u00c9 \u00dcTIL", true, false, "", "AGUA E UTIL"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(PrepararTextoXml(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado)
        << c.texto;
}

// The text as the separate steps give it: accents folded through the 8-bit
// code page, the text passed through Windows-1252 and escaped, blanks
// collapsed, breaks replaced, trimmed.
std::string PrepararPorEtapas(bool espacos, const std::string& texto, bool acentos, bool quebras,
                              const std::string& quebra) {
  std::string r = texto;
  if (acentos) {
    AnsiString a = TextoParaAnsi(r);
    for (char& c : a) {
      c = LetraSemAcento(c);
      const auto b = static_cast<unsigned char>(c);
      if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))) c = ' ';
    }
    r = AnsiParaTexto(a);
  }
  r = EscaparXml(AnsiParaTexto(TextoParaAnsi(r)));
  if (espacos)
    while (r.find("  ") != std::string::npos) r = TrocarTexto(r, "  ", " ");
  if (quebras) r = TrocarQuebrasDeLinha(r, quebra);
  return Aparar(r);
}

TEST(fscAuxiliarTexto, PrepararTextoXmlIgualAsEtapasSeparadas) {
  // Random texts over an alphabet of every kind of character the steps
  // treat differently, with every option combination.
  const std::vector<std::string> alfabeto = {"a", "Z", " ", "  ", "\t", "\r", "\n", "\r\n", "&", "<", ">",
                                             "\"", "'", "\u00e7", "\u00c3", "\u00d7", "\u00a0", "\u20ac",
                                             "\u0081", "\u4e2d", "\U0001F600", "\xc3", "\x80", "\x7f", ";"};
  unsigned estado = 12345;
  auto sortear = [&estado](unsigned n) {
    estado = estado * 1103515245u + 12345u;
    return (estado >> 16) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string texto;
    for (unsigned k = sortear(12); k > 0; --k) texto += alfabeto[sortear(static_cast<unsigned>(alfabeto.size()))];
    const bool espacos = sortear(2), acentos = sortear(2), quebras = sortear(2);
    const std::string quebra = sortear(2) ? ";" : " | ";
    ASSERT_EQ(PrepararTextoXml(espacos, texto, acentos, quebras, quebra),
              PrepararPorEtapas(espacos, texto, acentos, quebras, quebra))
        << "[" << texto << "] " << espacos << acentos << quebras << quebra;
  }
  // Appending keeps what the destination held.
  std::string destino = "<x>  ";
  AcrescentarTextoXml(destino, true, "  a  b  ", true, true, ";");
  EXPECT_EQ(destino, "<x>  a b");
}

TEST(fscAuxiliarTexto, DecodificarTextoXml) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"  &lt;b&gt; &quot;x&quot; &amp; O&#39;Neil  ", "<b> \"x\" & O'Neil"},
      // One pass: an escaped entity name stays an entity name.
      {"&amp;amp;", "&amp;"},
      {"&amp;lt;", "&lt;"},
      // Character references, hexadecimal and decimal, as code points.
      {"&#x20AC; 10", "\u20ac 10"},
      {"&#X20ac;", "\u20ac"},
      {"&#8364;", "\u20ac"},
      {"&#xE9;&#233;", "\u00e9\u00e9"},
      {"&#x1F600;", "\U0001F600"},
      // Malformed or out-of-range references stay as written.
      {"&#xZZ; a", "&#xZZ; a"},
      {"&#x41 b", "&#x41 b"},
      {"&#; &#x;", "&#; &#x;"},
      {"&#0;", "&#0;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},
      {"a & b &apos;", "a & b &apos;"},
      // CDATA: only the first markers go, nothing is decoded.
      {" <![CDATA[a &amp; <b>]]> ", "a &amp; <b>"},
      {"<![CDATA[x]]>]]>", "x]]>"},
      {"<![CDATA[sem fim", "sem fim"},
      {"", ""},
  };
  for (const auto& [texto, esperado] : casos)
    EXPECT_EQ(DecodificarTextoXml(texto), esperado) << texto;
}

TEST(fscAuxiliarTexto, PrepararEDecodificarSaoInversos) {
  const std::string original = "Jo\u00e3o & Maria <ltda> \"x\" 'y' \u20ac";
  EXPECT_EQ(DecodificarTextoXml(PrepararTextoXml(false, original, false, false, "")), original);
}

TEST(fscAuxiliarEstados, CodigosESiglas) {
  struct Caso {
    int codigo;
    std::string uf;
  };
  const std::vector<Caso> casos = {{12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"},
                                   {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"}, {21, "MA"},
                                   {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"},
                                   {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"},
                                   {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"},
                                   {28, "SE"}, {17, "TO"}};
  for (const auto& c : casos) {
    EXPECT_EQ(CodigoIBGEParaSiglaUF(c.codigo), c.uf);
    EXPECT_EQ(SiglaUFParaCodigoIBGE(c.uf), c.codigo);
    EXPECT_TRUE(CodigoUFValido(c.codigo));
    EXPECT_TRUE(SiglaUFValida(c.uf));
  }
  EXPECT_EQ(CodigoIBGEParaSiglaUF(90), "DF");
  EXPECT_EQ(CodigoIBGEParaSiglaUF(91), "DF");
  EXPECT_TRUE(CodigoUFValido(91));
  for (int invalido : {0, 10, 18, 99, -35, 350}) {
    EXPECT_EQ(CodigoIBGEParaSiglaUF(invalido), "") << invalido;
    EXPECT_FALSE(CodigoUFValido(invalido)) << invalido;
  }
  EXPECT_EQ(SiglaUFParaCodigoIBGE("sp"), 0);
  EXPECT_EQ(SiglaUFParaCodigoIBGE("EX"), 0);
  EXPECT_EQ(SiglaUFParaCodigoIBGE(""), 0);
  EXPECT_TRUE(SiglaUFValida("EX"));
  for (const char* t : {"sp", "", "XX", "S", "AC.AL", "."}) EXPECT_FALSE(SiglaUFValida(t)) << t;
}

TEST(fscAuxiliarChave, DigitoChaveAcesso) {
  std::string base = std::string(kChaveCNPJ).substr(0, 43);
  int dv = -1;
  EXPECT_TRUE(DigitoChaveAcesso(base, dv));
  EXPECT_EQ(dv, 1);
  EXPECT_TRUE(DigitoChaveAcesso(std::string(kChaveCPF).substr(0, 43), dv));
  EXPECT_EQ(dv, 0);
  // A letter among the digits is dropped before weighing.
  EXPECT_TRUE(DigitoChaveAcesso(base.substr(0, 10) + "x" + base.substr(10), dv));
  EXPECT_EQ(dv, 1);
  // Too short: fails with digit 0.
  dv = 7;
  EXPECT_FALSE(DigitoChaveAcesso(base.substr(0, 42), dv));
  EXPECT_EQ(dv, 0);
  // Too long: the digit of the first 43 comes out, but the result is false.
  EXPECT_FALSE(DigitoChaveAcesso(base + "9", dv));
  EXPECT_EQ(dv, 1);
  EXPECT_FALSE(DigitoChaveAcesso("", dv));
}

TEST(fscAuxiliarChave, ChaveAcessoValidaAceitaChavesReais) {
  EXPECT_TRUE(ChaveAcessoValida(kChaveCNPJ));
  EXPECT_TRUE(ChaveAcessoValida(kChaveCPF));
  // As printed on the DANFE, in groups of four.
  EXPECT_TRUE(ChaveAcessoValida("3523 0911 2223 3300 0181 5500 1000 0001 2318 7654 3211"));
  EXPECT_TRUE(ChaveAcessoValida(std::string("NFe") + kChaveCNPJ));
}

TEST(fscAuxiliarChave, ChaveAcessoValidaRecusaQualquerTrocaDeUmDigito) {
  // The key's check-digit remainder is 10, so no single change can map to
  // the same digit; every one of the 396 variants must be refused.
  const std::string chave = kChaveCNPJ;
  for (std::size_t i = 0; i < chave.size(); ++i) {
    for (char d = '0'; d <= '9'; ++d) {
      if (d == chave[i]) continue;
      std::string alterada = chave;
      alterada[i] = d;
      EXPECT_FALSE(ChaveAcessoValida(alterada)) << "posicao " << i + 1 << " digito " << d;
    }
  }
}

TEST(fscAuxiliarChave, ChaveAcessoValidaRecusa) {
  auto comDigito = [](std::string k43) {
    int dv;
    DigitoChaveAcesso(k43, dv);
    return k43 + std::to_string(dv);
  };
  const std::string base = std::string(kChaveCNPJ).substr(0, 43);
  EXPECT_FALSE(ChaveAcessoValida(""));
  EXPECT_FALSE(ChaveAcessoValida(base));
  EXPECT_FALSE(ChaveAcessoValida(std::string(kChaveCNPJ) + "0"));
  // Correct check digit but bad fields.
  EXPECT_FALSE(ChaveAcessoValida(comDigito("99" + base.substr(2))));           // state
  EXPECT_FALSE(ChaveAcessoValida(comDigito("352313" + base.substr(6))));       // month 13
  EXPECT_FALSE(ChaveAcessoValida(comDigito("352300" + base.substr(6))));       // month 0
  EXPECT_FALSE(ChaveAcessoValida(comDigito(base.substr(0, 19) + "2" + base.substr(20))));  // CNPJ
  EXPECT_FALSE(ChaveAcessoValida(
      comDigito(base.substr(0, 6) + "00000000000000" + base.substr(20))));  // zero CNPJ
  EXPECT_TRUE(ChaveAcessoValida(comDigito("532309" + base.substr(6))));      // DF is fine
}

TEST(fscAuxiliarChave, AnoMesValido) {
  EXPECT_TRUE(AnoMesValido("2309"));
  EXPECT_TRUE(AnoMesValido("0001"));
  EXPECT_TRUE(AnoMesValido("9912"));
  for (const char* t : {"2300", "2313", "230", "23091", "23a9", "", "23 9"})
    EXPECT_FALSE(AnoMesValido(t)) << t;
}

TEST(fscAuxiliarChave, Extratores) {
  EXPECT_EQ(ModeloDaChave(kChaveCNPJ), "55");
  EXPECT_EQ(CodigoUFDaChave(kChaveCNPJ), 35);
  EXPECT_EQ(DocumentoEmitenteDaChave(kChaveCNPJ), "11222333000181");
  EXPECT_EQ(DocumentoEmitenteDaChave(kChaveCPF), "12345678909");
  EXPECT_EQ(SerieDaChave(kChaveCNPJ), 1);
  EXPECT_EQ(SerieDaChave(kChaveCPF), 920);
  EXPECT_EQ(CodigoNumericoDaChave(kChaveCNPJ), 87654321);
  EXPECT_EQ(TipoEmissaoDaChave(kChaveCNPJ), 1);
  EXPECT_EQ(DigitoDaChave(kChaveCNPJ), 1);
  EXPECT_EQ(DigitoDaChave(kChaveCPF), 0);
  EXPECT_EQ(DigitoDaChave("sem digitos"), -1);
  // Printed keys are read by their digits; the model by the raw text.
  const std::string impressa = "3523 0911 2223 3300 0181 5500 1000 0001 2318 7654 3211";
  EXPECT_EQ(CodigoNumericoDaChave(impressa), 87654321);
  EXPECT_EQ(SerieDaChave(impressa), 1);
  EXPECT_NE(ModeloDaChave(impressa), "55");
  // A short key gives 0 for the missing fields.
  EXPECT_EQ(CodigoNumericoDaChave("3523"), 0);
  EXPECT_EQ(SerieDaChave("3523"), 0);
  EXPECT_EQ(TipoEmissaoDaChave(""), 0);
  EXPECT_EQ(CodigoUFDaChave(""), 0);
  EXPECT_EQ(DocumentoEmitenteDaChave("35230911222"), "11222");
}

TEST(fscAuxiliarChave, ExtratoresPorModelo) {
  // Positions: 1-2 UF, 3-6 AAMM, 7-20 document, 21-22 model, 23-25 series,
  // 26-34 number, 35 emission type, 36-43 code, 44 digit.
  auto chave = [](std::string modelo, std::string serie, char tpEmis, std::string doc,
                  std::string numero = "000000123", std::string codigo = "12345678") {
    return "35" + std::string("2309") + doc + modelo + serie + numero + std::string(1, tpEmis) +
           codigo + "0";
  };
  const std::string cnpj = "11222333000181";
  const std::string cpfComZeros = "00012345678909";
  // Model 55/65 with emission type 3: a CPF when digit 30 (inside the
  // number) is 2.
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("55", "001", '3', cpfComZeros, "000020123")),
            "12345678909");
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("55", "920", '3', cnpj, "000010123")), cnpj);
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("65", "910", '1', cpfComZeros)), "12345678909");
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("65", "969", '1', cpfComZeros)), "12345678909");
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("65", "970", '1', cnpj)), cnpj);
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("55", "909", '1', cnpj)), cnpj);
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("57", "001", '3', cpfComZeros)), "12345678909");
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("57", "920", '1', cnpj)), cnpj);
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("58", "920", '1', cpfComZeros)), "12345678909");
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("58", "919", '3', cnpj)), cnpj);
  EXPECT_EQ(DocumentoEmitenteDaChave(chave("59", "920", '3', cnpj)), cnpj);

  // Model 66: code of 7 digits; model 59: series of 9 digits, code of 6,
  // no emission type.
  std::string k = chave("66", "001", '1', cnpj, "000000123", "98765432");
  EXPECT_EQ(CodigoNumericoDaChave(k), 8765432);
  EXPECT_EQ(TipoEmissaoDaChave(k), 1);
  k = chave("59", "001", '1', cnpj, "000000123", "98765432");
  EXPECT_EQ(SerieDaChave(k), 1000000);  // "001000000"
  EXPECT_EQ(CodigoNumericoDaChave(k), 765432);
  EXPECT_EQ(TipoEmissaoDaChave(k), 0);
}

TEST(fscAuxiliarCodigos, SituacaoCodigoPais) {
  EXPECT_EQ(SituacaoCodigoPais(1058), 1);  // Brazil
  EXPECT_EQ(SituacaoCodigoPais(132), 1);   // 0132
  EXPECT_EQ(SituacaoCodigoPais(9946), 1);
  EXPECT_EQ(SituacaoCodigoPais(8958), 1);
  EXPECT_EQ(SituacaoCodigoPais(11058), 1);  // the last four digits count
  // Missing from the table: 106 -> 1*4 + 0*3 + 6*2 = 16, r 5, digit 6.
  EXPECT_EQ(SituacaoCodigoPais(1066), 0);
  EXPECT_EQ(SituacaoCodigoPais(1067), -1);
  // Remainder 0 or 1 accepts a last digit 0: 0000 (r 0), 3000 (r 1).
  EXPECT_EQ(SituacaoCodigoPais(0), 0);
  EXPECT_EQ(SituacaoCodigoPais(3000), 0);
  EXPECT_EQ(SituacaoCodigoPais(3001), -1);
  // 022: 0*4 + 2*3 + 2*2 = 10, r 10, digit 1.
  EXPECT_EQ(SituacaoCodigoPais(221), 0);
  EXPECT_EQ(SituacaoCodigoPais(220), -1);
  EXPECT_EQ(SituacaoCodigoPais(-1058), -1);
}

TEST(fscAuxiliarCodigos, ItemListaServicosValido) {
  int total = 0;
  for (int i = -1; i <= 5000; ++i)
    if (ItemListaServicosValido(i)) ++total;
  EXPECT_EQ(total, 193);
  for (int i : {101, 108, 201, 302, 423, 713, 716, 1401, 1413, 1708, 1724, 4001})
    EXPECT_TRUE(ItemListaServicosValido(i)) << i;
  for (int i : {0, 100, 109, 202, 301, 714, 715, 1707, 1725, 4002, 107 * 10})
    EXPECT_FALSE(ItemListaServicosValido(i)) << i;
}

TEST(fscAuxiliarCodigos, CodigoMunicipioValido) {
  for (int c : {3550308, 3304557, 5300108, 1200401, 4314902, 9999999,
                2201919, 2202251, 2201988, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962})
    EXPECT_TRUE(CodigoMunicipioValido(c)) << c;
  for (int c : {3550307, 3550309,  // wrong check digit
                2201910,           // same six digits as an exception
                9950308,           // no such state
                3500000, 3500001,  // "0000" in 3-6
                355030, 35503080, 0, -3550308})
    EXPECT_FALSE(CodigoMunicipioValido(c)) << c;
}

TEST(fscAuxiliarCodigos, ModeloNFReferenciadaValido) {
  EXPECT_TRUE(ModeloNFReferenciadaValido(1, 3.10));
  EXPECT_FALSE(ModeloNFReferenciadaValido(2, 3.10));
  EXPECT_TRUE(ModeloNFReferenciadaValido(1, 4.00));
  EXPECT_TRUE(ModeloNFReferenciadaValido(2, 4.00));
  EXPECT_FALSE(ModeloNFReferenciadaValido(55, 4.00));
}

TEST(fscAuxiliarCodigos, InscricaoSuframaValida) {
  // 10000000: 1*9 = 9, r 9, digit 2.
  EXPECT_TRUE(InscricaoSuframaValida("100000002"));
  EXPECT_TRUE(InscricaoSuframaValida("10.0000.002"));
  EXPECT_TRUE(InscricaoSuframaValida("1000000029"));  // digits past the ninth ignored
  EXPECT_FALSE(InscricaoSuframaValida("100000003"));
  EXPECT_FALSE(InscricaoSuframaValida("10000000"));
  EXPECT_TRUE(InscricaoSuframaValida("000000000"));
}

TEST(fscAuxiliarCodigos, CodigoNumericoPermitido) {
  EXPECT_FALSE(CodigoNumericoPermitido(12345678, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(1234567, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(0, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(90123456, 1, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(555, 555, 8));
  EXPECT_TRUE(CodigoNumericoPermitido(87654321, 555, 8));
  EXPECT_FALSE(CodigoNumericoPermitido(1234567, 1, 7));
  EXPECT_FALSE(CodigoNumericoPermitido(123456, 1, 7));
  EXPECT_TRUE(CodigoNumericoPermitido(123456, 1, 8));
  EXPECT_TRUE(CodigoNumericoPermitido(12345678, 1, 7));
  EXPECT_FALSE(CodigoNumericoPermitido(9999999, 1, 7));
}

TEST(fscAuxiliarPequenas, TagNaLista) {
  EXPECT_TRUE(TagNaLista("detPag", "|det|"));
  EXPECT_FALSE(TagNaLista("detPag", "|detPagX|"));
  EXPECT_TRUE(TagNaLista("infNFe versao=\"4.00\"", "|ide|infNFe|"));
  EXPECT_FALSE(TagNaLista("xdet", "|det|"));
  EXPECT_FALSE(TagNaLista("det", "||"));
  EXPECT_FALSE(TagNaLista("det", ""));
  // An item also matches after a "|" inside the text.
  EXPECT_TRUE(TagNaLista("a|detPag", "|x|det|"));
  EXPECT_FALSE(TagNaLista("a|xdet", "|det|"));
  EXPECT_FALSE(TagNaLista("", "|det|"));
}

TEST(fscAuxiliarPequenas, NumeroComDigitos) {
  EXPECT_EQ(NumeroComDigitos(2023, 2), "23");
  EXPECT_EQ(NumeroComDigitos(5, 3), "005");
  EXPECT_EQ(NumeroComDigitos(0, 4), "0000");
  EXPECT_EQ(NumeroComDigitos(123, 3), "123");
  EXPECT_EQ(NumeroComDigitos(7, 0), "");
}

TEST(fscAuxiliarPequenas, EscolherVarianteEPosicao) {
  EXPECT_EQ(EscolherVariant(true, 1, 2), 1);
  EXPECT_EQ(EscolherVariant<std::string>(false, "a", "b"), "b");
  EXPECT_EQ(PosicaoAPartirDe("a", "banana", 3), 4);
  EXPECT_EQ(PosicaoAPartirDe("x", "banana", 1), 0);
  EXPECT_EQ(PosicaoAPartirDe("\u00e7", "a\u00e7\u00e7", 3), 3);  // code points
}

}  // namespace
}  // namespace vizu
