// What the local authority answers per NF-e service, by itself and as
// scripted: replies checked against the official schemas (xmllint), its
// signatures against xmlsec1, and the checks it makes of what it receives.
// Also the script and service-address table readers.
#include "autoridade/VIZuAutoridadeServicos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>

#include "autoridade/AutoridadeTeste.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/PKITeste.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu::teste {
namespace {

using autoridade::TModoAutorizacao;
using autoridade::TRoteiro;
using autoridade::TServico;
namespace fs = std::filesystem;

// The message inside the reply's SOAP body.
std::string Mensagem(const RespostaEnvio& r) { return Tag(r.corpo, "nfeResultMsg"); }

// Uses EXPECT rather than ASSERT, so a reply that breaks its schema is recorded and the test goes
// on. The failure text holds the validator's output, then the message that was checked.
void ConfereSchema(const std::string& mensagem, const std::string& schema) {
  std::string saida;
  EXPECT_TRUE(ValidoNoSchema(mensagem, schema, &saida)) << saida << "\n" << mensagem;
}

// Every test below reaches the authority through the `autoridade` member and the Postar, Tag and
// Registros helpers of AutoridadeTeste. This fixture adds only the asynchronous submission
// shortcut.
class ServicosAutoridade : public AutoridadeTeste {
 protected:
  // Sends the notes as one batch without the synchronous flag, expects the receipt answer 103 and
  // returns nRec. If the 103 check fails, the returned number may be empty, and later receipt
  // queries with it then fail in their own checks.
  std::string AutorizarAssincrono(const std::vector<std::string>& notas) {
    const RespostaEnvio r = Postar(TServico::Autorizacao, EnviNFe(notas));
    EXPECT_EQ(Tag(r.corpo, "cStat"), "103") << r.corpo;
    return Tag(r.corpo, "nRec");
  }
};

// Queued scripts are used in order and then dropped: once both are spent, the unscripted default
// 107 comes back.
TEST_F(ServicosAutoridade, StatusDoServicoPadraoERoteirizado) {
  RespostaEnvio r = Postar(TServico::StatusServico, ConsStatServ());
  ConfereSchema(Mensagem(r), "retConsStatServ_v4.00.xsd");
  EXPECT_EQ(Tag(r.corpo, "cStat"), "107");
  EXPECT_EQ(Tag(r.corpo, "cUF"), "35");
  EXPECT_EQ(Tag(r.corpo, "tpAmb"), "2");
  EXPECT_EQ(Tag(r.corpo, "dhRecbto"), "2024-03-10T12:00:00-03:00");  // the injected clock, Brasília time

  // Repeticoes = 2 makes this one script answer two queries in a row, which is why the table below
  // expects 108 twice before 109.
  TRoteiro paralisado;
  paralisado.cStat = 108;
  paralisado.Repeticoes = 2;
  autoridade->Roteirizar(TServico::StatusServico, paralisado);
  // No Repeticoes is set here, and the table expects 109 only once, so a script without it answers
  // a single request.
  TRoteiro semPrevisao;
  semPrevisao.cStat = 109;
  semPrevisao.xMotivo = "Parado para manutenção";
  autoridade->Roteirizar(TServico::StatusServico, semPrevisao);
  // One row per query, in order. The 108 rows carry the default text because that script sets only
  // cStat, while the 109 script supplies its own xMotivo.
  const std::pair<const char*, const char*> esperado[] = {
      {"108", "Serviço Paralisado Momentaneamente (curto prazo)"},
      {"108", "Serviço Paralisado Momentaneamente (curto prazo)"},
      {"109", "Parado para manutenção"},
      {"107", "Serviço em Operação"}};
  for (const auto& [cStat, xMotivo] : esperado) {
    r = Postar(TServico::StatusServico, ConsStatServ());
    EXPECT_EQ(Tag(r.corpo, "cStat"), cStat);
    EXPECT_EQ(Tag(r.corpo, "xMotivo"), xMotivo);
    ConfereSchema(Mensagem(r), "retConsStatServ_v4.00.xsd");
  }
}

TEST_F(ServicosAutoridade, LoteAssincronoReciboEmProcessamentoEDepoisUmProtocoloPorNota) {
  const std::string nota1 = NotaAssinada(1);
  const std::string nota2 = NotaAssinada(2);
  TRoteiro roteiro;
  // EmProcessamento = 2 makes the first two receipt queries answer 105 with no protocols.
  // cStatItens and digVal apply to the notes by position. The 0 and "" in the first slots leave
  // the first note to the authority's own decision and its own digest.
  roteiro.EmProcessamento = 2;
  roteiro.cStatItens = {0, 539};
  roteiro.digVal = {"", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="};
  autoridade->Roteirizar(TServico::Autorizacao, roteiro);
  const RespostaEnvio envio = Postar(TServico::Autorizacao, EnviNFe({nota1, nota2}));
  ConfereSchema(Mensagem(envio), "retEnviNFe_v4.00.xsd");
  const std::string nRec = Tag(envio.corpo, "nRec");
  // The receipt number must be "35" followed by 13 digits, 15 characters in all, beginning with
  // the cUF 35 that the status reply shows.
  EXPECT_TRUE(std::regex_match(nRec, std::regex("35[0-9]{13}"))) << nRec;

  // These two queries use up both in-processing answers, so the third query below already gets
  // 104.
  for (int i = 0; i < 2; ++i) {
    const RespostaEnvio r = Postar(TServico::RetAutorizacao, ConsReciNFe(nRec));
    EXPECT_EQ(Tag(r.corpo, "cStat"), "105");
    EXPECT_TRUE(Tags(r.corpo, "protNFe").empty());
    ConfereSchema(Mensagem(r), "retConsReciNFe_v4.00.xsd");
  }
  // 104 echoes the receipt and holds one infProt per note, in the order the notes were sent.
  const RespostaEnvio r = Postar(TServico::RetAutorizacao, ConsReciNFe(nRec));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "104");
  EXPECT_EQ(Tag(r.corpo, "nRec"), nRec);
  ConfereSchema(Mensagem(r), "retConsReciNFe_v4.00.xsd");
  const auto protocolos = Tags(r.corpo, "infProt");
  ASSERT_EQ(protocolos.size(), 2u);
  EXPECT_EQ(Tag(protocolos[0], "chNFe"), ChaveNota(1));
  EXPECT_EQ(Tag(protocolos[0], "cStat"), "100");
  // The unscripted note's digVal is the digest computed from the note itself. The second note's
  // digVal is the scripted literal, copied as given.
  EXPECT_EQ(Tag(protocolos[0], "digVal"), DigestDe(nota1));
  // Protocol numbers are "13524" followed by 10 digits. The scripted 539 note below gets none.
  EXPECT_TRUE(std::regex_match(Tag(protocolos[0], "nProt"), std::regex("13524[0-9]{10}")));
  EXPECT_EQ(Tag(protocolos[1], "chNFe"), ChaveNota(2));
  EXPECT_EQ(Tag(protocolos[1], "cStat"), "539");
  EXPECT_EQ(Tag(protocolos[1], "digVal"), "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  EXPECT_EQ(Tag(protocolos[1], "nProt"), "");

  // The authorised note's protocol carries the authority's signature.
  std::string saida;
  // Elemento takes the first protNFe, the authorised note's, and the check verifies the
  // authority's signature that references its infProt.
  EXPECT_TRUE(AssinaturaConfere(Elemento(Mensagem(r), "protNFe"), "infProt", &saida)) << saida;

  // The receipt stays answerable; an unknown one is 106.
  EXPECT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec)).corpo, "cStat"), "104");
  // A well-formed 15-digit receipt that was never issued gets 106. The real receipt above is still
  // answered with 104 after being read.
  const RespostaEnvio desconhecido = Postar(TServico::RetAutorizacao, ConsReciNFe("351999999999999"));
  EXPECT_EQ(Tag(desconhecido.corpo, "cStat"), "106");
  EXPECT_EQ(Tag(desconhecido.corpo, "xMotivo"), "Lote não localizado");
  ConfereSchema(Mensagem(desconhecido), "retConsReciNFe_v4.00.xsd");
}

TEST_F(ServicosAutoridade, AutorizacaoSincronaRejeicaoDoLoteELoteZipado) {
  // sincrono sets the request's synchronous flag; roteiro is queued before the send; recibo and
  // protocolo say whether infRec and protNFe are expected in the reply.
  struct Caso {
    const char* nome;
    bool sincrono;
    TRoteiro roteiro;
    std::string cStat;
    bool recibo;
    bool protocolo;
  };
  TRoteiro rejeicao;
  rejeicao.cStat = 225;
  TRoteiro forcaSincrono;
  forcaSincrono.Modo = TModoAutorizacao::Sincrono;
  TRoteiro denegada;
  // The denial is scripted for the single note only. The batch still answers 104 with a protocol,
  // so a denied note comes inside an ordinary processed answer.
  denegada.cStatItens = {110};
  // Every row that processes the note answers 104 with a protocol and no receipt, whether the
  // synchronous mode comes from the request flag or from the script. The batch-level 225 gives
  // neither a receipt nor a protocol.
  const Caso casos[] = {
      {"indSinc 1", true, {}, "104", false, true},
      {"modo síncrono roteirizado", false, forcaSincrono, "104", false, true},
      {"uso denegado", true, denegada, "104", false, true},
      {"lote rejeitado", false, rejeicao, "225", false, false},
  };
  // numero starts at 10 and is pre-incremented, so the cases use notes 11 to 14. The distinct keys
  // keep later cases from being rejected as duplicates of earlier ones.
  int numero = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A script is queued before every case; the first case's script is default-constructed.
    autoridade->Roteirizar(TServico::Autorizacao, c.roteiro);
    const std::string nota = NotaAssinada(++numero);
    const RespostaEnvio r = Postar(TServico::Autorizacao, EnviNFe({nota}, c.sincrono));
    ConfereSchema(Mensagem(r), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Tag(r.corpo, "cStat"), c.cStat);
    EXPECT_EQ(!Tag(r.corpo, "infRec").empty(), c.recibo);
    EXPECT_EQ(!Tag(r.corpo, "protNFe").empty(), c.protocolo);
    if (c.protocolo) {
      EXPECT_EQ(Tag(Tag(r.corpo, "protNFe"), "chNFe"), ChaveNota(numero));
      EXPECT_EQ(Tag(Tag(r.corpo, "protNFe"), "digVal"), DigestDe(nota));
    }
  }
  // Two notes in one synchronous request are answered 452 with no script at all.
  EXPECT_EQ(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(20), NotaAssinada(21)}, true)).corpo, "cStat"),
            "452");

  // The zipped batch: Base64 of the gzip of the request.
  const std::string nota = NotaAssinada(30);
  // An XML declaration is put before the request, the whole is gzipped and then Base64-encoded.
  // The envelope is built by hand, so the body element is nfeDadosMsgZip rather than the element
  // Postar would use.
  std::string zipado = EncodeBase64(CompactarGzipTeste(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                                                       EnviNFe({nota})));
  const RespostaEnvio r = Enviar(URL(TServico::Autorizacao), Envelope(zipado, "NFeAutorizacao4", false, "nfeDadosMsgZip"));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "103") << r.corpo;
  // The record of the last request shows the authority unzipped the batch, validated the inner
  // enviNFe against its schema and checked its one note signature.
  const auto reg = autoridade->Registros().back();
  EXPECT_TRUE(reg.Zipado);
  EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
  ASSERT_EQ(reg.Assinaturas.size(), 1u);
  EXPECT_TRUE(reg.Assinaturas[0].Valida) << reg.Assinaturas[0].Mensagem;
}

TEST_F(ServicosAutoridade, ConfereSchemaEAssinaturasDoQueRecebe) {
  // A note changed after signing, and one signed by a certificate of an
  // untrusted CA: both get 297; the good note beside them is authorised.
  const std::string boa = NotaAssinada(1);
  std::string alterada = NotaAssinada(2);
  // The replacement keeps the literal's 16-character length, so only the value changes after
  // signing. If the literal were absent, find would return npos and replace would throw
  // std::out_of_range, failing the test.
  alterada.replace(alterada.find("<vNF>20.00</vNF>"), 16, "<vNF>21.00</vNF>");
  // This note is signed with the PKI's "estranho" certificate instead of the default one, which is
  // what produces the untrusted-CA message checked below.
  const std::string estranha = NotaAssinada(3, Pki().estranho.pfx);
  // All three notes go in one asynchronous batch, so the 103 is expected even though two
  // signatures fail.
  const std::string nRec = AutorizarAssincrono({boa, alterada, estranha});
  const auto reg = autoridade->Registros().back();
  EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
  // One signature record per note, in batch order. The Id of the first record is "NFe" plus the
  // note's 44-digit key.
  ASSERT_EQ(reg.Assinaturas.size(), 3u);
  EXPECT_TRUE(reg.Assinaturas[0].Valida);
  EXPECT_EQ(reg.Assinaturas[0].Id, "NFe" + ChaveNota(1));
  EXPECT_FALSE(reg.Assinaturas[1].Valida);
  // The tampered note fails on its DigestValue, while the foreign one fails with a message
  // containing "não confiável".
  EXPECT_NE(reg.Assinaturas[1].Mensagem.find("DigestValue"), std::string::npos) << reg.Assinaturas[1].Mensagem;
  EXPECT_FALSE(reg.Assinaturas[2].Valida);
  EXPECT_NE(reg.Assinaturas[2].Mensagem.find("não confiável"), std::string::npos) << reg.Assinaturas[2].Mensagem;
  // Bad signatures do not stop the batch. They show up only per note at the receipt query, as 297,
  // beside the 100 of the good note.
  const auto protocolos = Tags(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec)).corpo, "infProt");
  ASSERT_EQ(protocolos.size(), 3u);
  EXPECT_EQ(Tag(protocolos[0], "cStat"), "100");
  EXPECT_EQ(Tag(protocolos[1], "cStat"), "297");
  EXPECT_EQ(Tag(protocolos[2], "cStat"), "297");

  // A batch that breaks its schema is refused whole.
  std::string semLote = EnviNFe({NotaAssinada(4)});
  // 19 is the length of "<idLote>12</idLote>", so the whole element goes. This relies on EnviNFe
  // writing idLote 12.
  semLote.replace(semLote.find("<idLote>12</idLote>"), 19, "");
  const RespostaEnvio r = Postar(TServico::Autorizacao, semLote);
  // A schema failure is a batch-level 225. The record names the schema used and an error that
  // mentions the removed element.
  EXPECT_EQ(Tag(r.corpo, "cStat"), "225");
  EXPECT_FALSE(autoridade->Registros().back().SchemaValido);
  EXPECT_NE(autoridade->Registros().back().ErroSchema.find("idLote"), std::string::npos);
  EXPECT_EQ(autoridade->Registros().back().Schema, "enviNFe_v4.00.xsd");

  // The same key again: duplicate.
  const std::string nRec2 = AutorizarAssincrono({NotaAssinada(1)});
  EXPECT_EQ(Tag(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec2)).corpo, "infProt"), "cStat"), "204");
}

TEST_F(ServicosAutoridade, ConsultaProtocoloEventosECancelamento) {
  const std::string chave = ChaveNota(5);
  // Before any authorisation the key is unknown, so the answer is 217.
  RespostaEnvio r = Postar(TServico::ConsultaProtocolo, ConsSitNFe(chave));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "217");
  ConfereSchema(Mensagem(r), "retConsSitNFe_v4.00.xsd");

  const std::string nota = NotaAssinada(5);
  const std::string nRec = AutorizarAssincrono({nota});
  // The receipt query is made before the protocol query; its own answer is not checked.
  Postar(TServico::RetAutorizacao, ConsReciNFe(nRec));
  r = Postar(TServico::ConsultaProtocolo, ConsSitNFe(chave));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "100");
  // The protocol query returns the stored protocol, with the same digest that the receipt
  // reported.
  EXPECT_EQ(Tag(Tag(r.corpo, "protNFe"), "digVal"), DigestDe(nota));
  ConfereSchema(Mensagem(r), "retConsSitNFe_v4.00.xsd");

  // Two events: the cancellation registered, the second scripted a duplicate.
  TRoteiro roteiro;
  // Only the second event is scripted, as 573. The first is left to the authority, which registers
  // it.
  roteiro.cStatItens = {0, 573};
  autoridade->Roteirizar(TServico::RecepcaoEvento, roteiro);
  // Both events are for the same key, with sequence numbers 1 and 2.
  r = Postar(TServico::RecepcaoEvento, EnvEvento({EventoAssinado(chave, 1), EventoAssinado(chave, 2)}));
  const auto reg = autoridade->Registros().back();
  EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
  // The batch is validated against the cancellation-event schema, so the schema chosen depends on
  // the kind of event sent.
  EXPECT_EQ(reg.Schema, "envEventoCancNFe_v1.00.xsd");
  EXPECT_EQ(Tag(r.corpo, "cStat"), "128");
  // The batch answers 128 and echoes idLote 7 from the request built by EnvEvento.
  EXPECT_EQ(Tag(r.corpo, "idLote"), "7");
  ConfereSchema(Mensagem(r), "retEnvEventoCancNFe_v1.00.xsd");
  const auto respostas = Tags(r.corpo, "retEvento");
  ASSERT_EQ(respostas.size(), 2u);
  // Only the registered event gets 135 and a protocol number in the same "13524" plus 10 digits
  // form as note protocols.
  EXPECT_EQ(Tag(respostas[0], "cStat"), "135");
  EXPECT_EQ(Tag(respostas[0], "chNFe"), chave);
  EXPECT_TRUE(std::regex_match(Tag(respostas[0], "nProt"), std::regex("13524[0-9]{10}")));
  EXPECT_EQ(Tag(respostas[1], "cStat"), "573");
  std::string saida;
  // The first retEvento carries the authority's signature over its infEvento.
  EXPECT_TRUE(AssinaturaConfere(Elemento(Mensagem(r), "retEvento"), "infEvento", &saida)) << saida;

  // Now the note reads as cancelled, with the event after its protocol.
  r = Postar(TServico::ConsultaProtocolo, ConsSitNFe(chave));
  // After the registered cancellation the same key reads 101, with exactly one procEventoNFe of
  // tpEvento 110111.
  EXPECT_EQ(Tag(r.corpo, "cStat"), "101");
  ASSERT_EQ(Tags(r.corpo, "procEventoNFe").size(), 1u);
  EXPECT_EQ(Tag(Tag(r.corpo, "procEventoNFe"), "tpEvento"), "110111");
  ConfereSchema(Mensagem(r), "retConsSitNFe_v4.00.xsd");

  // Scripted status for a key the authority does not hold.
  TRoteiro autorizada;
  // A scripted 100 for key 99, which was never sent, makes the authority build a protNFe around
  // whatever key was asked.
  autorizada.cStat = 100;
  autoridade->Roteirizar(TServico::ConsultaProtocolo, autorizada);
  r = Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(99)));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "100");
  EXPECT_EQ(Tag(Tag(r.corpo, "protNFe"), "chNFe"), ChaveNota(99));
  ConfereSchema(Mensagem(r), "retConsSitNFe_v4.00.xsd");
}

TEST_F(ServicosAutoridade, InutilizacaoCadastroDistribuicaoECSC) {
  // Voiding: 102 with the range and the authority's signature; the same
  // range again is 563.
  RespostaEnvio r = Postar(TServico::Inutilizacao, InutNFeAssinada());
  // .at(0) throws std::out_of_range if no signature record exists, so this also requires the
  // voiding request's signature to have been checked.
  EXPECT_TRUE(autoridade->Registros().back().Assinaturas.at(0).Valida);
  EXPECT_EQ(Tag(r.corpo, "cStat"), "102");
  // InutNFeAssinada() with no arguments voids numbers 1 to 10 of series 1. The same defaults are
  // used again below to get 563.
  EXPECT_EQ(Tag(r.corpo, "nNFIni"), "1");
  EXPECT_EQ(Tag(r.corpo, "nNFFin"), "10");
  ConfereSchema(Mensagem(r), "retInutNFe_v4.00.xsd");
  std::string saida;
  EXPECT_TRUE(AssinaturaConfere(Mensagem(r), "infInut", &saida)) << saida;
  EXPECT_EQ(Tag(Postar(TServico::Inutilizacao, InutNFeAssinada()).corpo, "cStat"), "563");

  // Register query: one registration of the CNPJ asked; 112 gives two.
  r = Postar(TServico::ConsultaCadastro, ConsCad());
  // 111 lists exactly one registration, for the CNPJ in ConsCad.
  EXPECT_EQ(Tag(r.corpo, "cStat"), "111");
  EXPECT_EQ(Tags(r.corpo, "infCad").size(), 1u);
  EXPECT_EQ(Tag(Tag(r.corpo, "infCad"), "CNPJ"), "11444777000161");
  EXPECT_EQ(Tag(r.corpo, "cUF"), "35");
  TRoteiro duas;
  duas.cStat = 112;
  // Scripted 112 answers with two registrations instead of one.
  autoridade->Roteirizar(TServico::ConsultaCadastro, duas);
  EXPECT_EQ(Tags(Postar(TServico::ConsultaCadastro, ConsCad()).corpo, "infCad").size(), 2u);

  // Distribution: nothing yet, then the authorised note for both parties
  // (a number outside the range voided above).
  r = Postar(TServico::DistribuicaoDFe, DistDFeInt("11444777000161"));
  // 137 means nothing to deliver yet for this CNPJ.
  EXPECT_EQ(Tag(r.corpo, "cStat"), "137");
  ConfereSchema(Mensagem(r), "retDistDFeInt_v1.01.xsd");
  // Number 18 lies outside the voided 1 to 10, so it is authorised. A number inside that range
  // would be refused with 206, as the voided-range test shows.
  const std::string nota = NotaAssinada(18);
  // The synchronous answer is not checked here; the distribution query below shows its result.
  Postar(TServico::Autorizacao, EnviNFe({nota}, true));
  r = Postar(TServico::DistribuicaoDFe, DistDFeInt("11444777000161"));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "138");
  ConfereSchema(Mensagem(r), "retDistDFeInt_v1.01.xsd");
  const auto docs = Tags(r.corpo, "docZip");
  ASSERT_EQ(docs.size(), 1u);
  std::string compactado;
  // docZip holds Base64 of gzip. Decoding, then decompressing, yields the procNFe, which is
  // validated and must contain note 18's key.
  ASSERT_TRUE(DecodeBase64(docs[0], compactado));
  const std::string proc = DescompactarTexto(compactado);
  ConfereSchema(proc, "procNFe_v4.00.xsd");
  EXPECT_NE(proc.find(ChaveNota(18)), std::string::npos);
  // With everything delivered, ultNSU equals maxNSU. Asking again from that ultNSU gives 137.
  EXPECT_EQ(Tag(r.corpo, "ultNSU"), Tag(r.corpo, "maxNSU"));
  // Past the last NSU there is nothing new.
  EXPECT_EQ(Tag(Postar(TServico::DistribuicaoDFe, DistDFeInt("11444777000161", Tag(r.corpo, "ultNSU"))).corpo, "cStat"),
            "137");
  // By key and by NSU; a document the test adds goes to its party.
  const std::string porChave = std::string("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">") +
                               "<tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consChNFe><chNFe>" +
                               ChaveNota(18) + "</chNFe></consChNFe></distDFeInt>";
  // The other party's CNPJ asks by key and gets the same note as one document.
  EXPECT_EQ(Tags(Postar(TServico::DistribuicaoDFe, porChave).corpo, "docZip").size(), 1u);
  // The CNPJ is given with punctuation, yet the query below, with digits only, finds the document.
  // It is expected at NSU 3, the number after those already given out.
  autoridade->AdicionarDocumentoDistribuicao("11.444.777/0001-61", "<resNFe/>", "resNFe_v1.01.xsd");
  const std::string umNSU = std::string("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">") +
                            "<tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>11444777000161</CNPJ><consNSU><NSU>" +
                            "000000000000003</NSU></consNSU></distDFeInt>";
  const RespostaEnvio nsu = Postar(TServico::DistribuicaoDFe, umNSU);
  ASSERT_EQ(Tags(nsu.corpo, "docZip").size(), 1u);
  // The docZip element names the NSU and schema that AdicionarDocumentoDistribuicao was given.
  EXPECT_NE(nsu.corpo.find("NSU=\"000000000000003\" schema=\"resNFe_v1.01.xsd\""), std::string::npos);


  // CSC: a new code, the list, its revocation, and a code it never issued.
  r = Postar(TServico::AdministrarCSC, AdmCscNFCe(2));
  // AdmCscNFCe(2) issues a new code: 151, idCsc "000001" and a 16-character codigoCsc.
  EXPECT_EQ(Tag(r.corpo, "cStat"), "151");
  EXPECT_EQ(Tag(r.corpo, "idCsc"), "000001");
  EXPECT_EQ(Tag(r.corpo, "codigoCsc").size(), 16u);
  // AdmCscNFCe(1) lists the codes and returns the same id.
  EXPECT_EQ(Tag(Postar(TServico::AdministrarCSC, AdmCscNFCe(1)).corpo, "idCsc"), "000001");
  // AdmCscNFCe(3, 1) revokes id 1 with 152. The identical request sent again gets 462.
  EXPECT_EQ(Tag(Postar(TServico::AdministrarCSC, AdmCscNFCe(3, 1)).corpo, "cStat"), "152");
  EXPECT_EQ(Tag(Postar(TServico::AdministrarCSC, AdmCscNFCe(3, 1)).corpo, "cStat"), "462");
}

// What the authority decides by itself for each note, in a batch and in
// synchronous mode: a key used before (204, 205, 218), a number used before
// under another key (539, naming the key and the receipt that used it), and
// the first business rule the note breaks (the library's own check, at the
// authority's clock, in the note's zone); a scripted status still wins.
TEST_F(ServicosAutoridade, DuplicidadesERegrasDeNegocioPorNota) {
  // Number 40 authorised first, in an asynchronous batch.
  const std::string nota40 = NotaAssinada(40);
  const std::string nRec40 = AutorizarAssincrono({nota40});
  // ASSERT is used because every duplicate case below depends on number 40 being authorised under
  // this receipt.
  ASSERT_EQ(Tag(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec40)).corpo, "infProt"), "cStat"), "100");
  // Number 41 denied, number 42 authorised then cancelled.
  TRoteiro denegada;
  denegada.cStatItens = {301};
  // The script is used by the next batch only: note 41 is denied with 301, and note 42 right after
  // it is authorised normally.
  autoridade->Roteirizar(TServico::Autorizacao, denegada);
  const std::string nota41 = NotaAssinada(41);
  const std::string nRec41 = AutorizarAssincrono({nota41});
  const std::string nota42 = NotaAssinada(42);
  const std::string nRec42 = AutorizarAssincrono({nota42});
  // Cancels note 42, which the "chave cancelada" case relies on for 218.
  ASSERT_EQ(Tag(Postar(TServico::RecepcaoEvento, EnvEvento({EventoAssinado(ChaveNota(42))})).corpo, "cStat"), "128");

  // Builds a signed note with a given number, text replacements, numeric code and emission time
  // (an EncodeDateTime value; 0 by default). A different code or a different emission month with
  // the same number gives a new key for that number.
  auto nota = [](int numero, std::vector<std::pair<std::string, std::string>> trocas = {}, int codigo = 10000001,
                 double emissao = 0) {
    NotaTeste n;
    n.numero = numero;
    n.codigo = codigo;
    n.emissao = emissao;
    n.trocas = std::move(trocas);
    return NotaAssinada(n);
  };
  struct Caso {
    std::string nome;
    std::string nota;
    int cStatItem;  // scripted; 0: none
    std::string cStat;
    std::string xMotivo;
  };
  // Clock example for the date rows: the authority reads 2024-03-10 12:00 at -03:00. February 10
  // 13:00 is 28 days 23 hours earlier, because 2024 is a leap year, so it is accepted. February 1
  // is past 30 days and gets 228. 12:04 is accepted, while 13:00 is after receipt and gets 703.
  // The last three rows script the note's status, which overrides the rule or duplicate result.
  const Caso casos[] = {
      {"chave já autorizada", nota40, 0, "204", "Rejeição: Duplicidade de NF-e [nRec:" + nRec40 + "]"},
      {"número já autorizado com outra chave", nota(40, {}, 20000002), 0, "539",
       "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + ChaveNota(40) + "][nRec:" + nRec40 +
           "]"},
      {"número já autorizado, outro mês de emissão", nota(40, {}, 10000001, EncodeDateTime(2024, 2, 28, 18, 0, 0, 0)), 0,
       "539",
       "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + ChaveNota(40) + "][nRec:" + nRec40 +
           "]"},
      {"chave denegada", nota41, 0, "205", "Rejeição: NF-e está denegada na base de dados da SEFAZ [nRec:" + nRec41 + "]"},
      {"número denegado com outra chave", nota(41, {}, 20000002), 0, "539",
       "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + ChaveNota(41) + "][nRec:" + nRec41 +
           "]"},
      {"chave cancelada", nota42, 0, "218", "Rejeição: NF-e já está cancelada na base de dados da SEFAZ [nRec:" + nRec42 + "]"},
      {"número cancelado com outra chave", nota(42, {}, 20000002), 0, "539",
       "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" + ChaveNota(42) + "][nRec:" + nRec42 +
           "]"},
      {"total da BC do ICMS", nota(50, {{"<ICMSTot><vBC>20.00</vBC>", "<ICMSTot><vBC>21.00</vBC>"}}), 0, "531",
       "Rejeição: Total da BC ICMS difere do somatório dos itens"},
      {"total do ICMS", nota(51, {{"<vICMS>3.60</vICMS>", "<vICMS>3.00</vICMS>"}}), 0, "532",
       "Rejeição: Total do ICMS difere do somatório dos itens"},
      {"total dos produtos", nota(52, {{"<vProd>20.00</vProd><vFrete>", "<vProd>25.00</vProd><vFrete>"}}), 0, "564",
       "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
      {"total da nota", nota(53, {{"<vNF>20.00</vNF>", "<vNF>22.00</vNF>"}, {"<vPag>20.00</vPag>", "<vPag>22.00</vPag>"}}), 0,
       "610", "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
      {"emitida há mais de 30 dias", nota(54, {}, 10000001, EncodeDateTime(2024, 2, 1, 9, 0, 0, 0)), 0, "228",
       "Rejeição: Data de Emissão muito atrasada"},
      {"emitida depois de agora", nota(55, {}, 10000001, EncodeDateTime(2024, 3, 10, 13, 0, 0, 0)), 0, "703",
       "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
      {"emitida há 29 dias", nota(56, {}, 10000001, EncodeDateTime(2024, 2, 10, 13, 0, 0, 0)), 0, "100",
       "Autorizado o uso da NF-e"},
      {"emitida 4 minutos adiante", nota(57, {}, 10000001, EncodeDateTime(2024, 3, 10, 12, 4, 0, 0)), 0, "100",
       "Autorizado o uso da NF-e"},
      {"IE do emitente", nota(58, {{"<IE>110042490114</IE>", "<IE>111111111111</IE>"}}), 0, "209",
       "Rejeição: IE do emitente inválida"},
      {"código numérico igual ao número", nota(59, {}, 59), 0, "897", "Rejeição: Código numérico em formato inválido"},
      {"regra quebrada, 100 roteirizado", nota(60, {{"<ICMSTot><vBC>20.00</vBC>", "<ICMSTot><vBC>21.00</vBC>"}}), 100,
       "100", "Autorizado o uso da NF-e"},
      {"número usado, 100 roteirizado", nota(40, {}, 30000003), 100, "100", "Autorizado o uso da NF-e"},
      {"nota boa, 539 roteirizado", nota(61), 539, "539", "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"},
  };
  // The synchronous round first, with the cases that leave nothing behind.
  for (bool sincrono : {true, false}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome + (sincrono ? " (síncrono)" : " (lote)"));
      // A 100 case run synchronously would take its number, and its batch-round rerun would then
      // become a duplicate. Scripted cases are likewise sent only once, in the batch round.
      if (sincrono && (c.cStat == "100" || c.cStatItem != 0)) continue;
      // The script is queued just before its case, so the next request, this note's, uses it.
      if (c.cStatItem != 0) {
        TRoteiro roteiro;
        roteiro.cStatItens = {c.cStatItem};
        autoridade->Roteirizar(TServico::Autorizacao, roteiro);
      }
      std::string prot;
      if (sincrono) {
        const RespostaEnvio r = Postar(TServico::Autorizacao, EnviNFe({c.nota}, true));
        ConfereSchema(Mensagem(r), "retEnviNFe_v4.00.xsd");
        // Synchronous requests answer 104 at batch level whatever happens to the note; its outcome
        // is only in infProt.
        EXPECT_EQ(Tag(r.corpo, "cStat"), "104");
        prot = Tag(r.corpo, "infProt");
      } else {
        const RespostaEnvio r = Postar(TServico::RetAutorizacao, ConsReciNFe(AutorizarAssincrono({c.nota})));
        ConfereSchema(Mensagem(r), "retConsReciNFe_v4.00.xsd");
        prot = Tag(r.corpo, "infProt");
      }
      // The expected key is read from the note's own Id attribute. find locates `Id="NFe`, +7
      // skips those seven characters, and the next 44 are the key.
      EXPECT_EQ(Tag(prot, "chNFe"), c.nota.substr(c.nota.find("Id=\"NFe") + 7, 44));
      EXPECT_EQ(Tag(prot, "cStat"), c.cStat);
      EXPECT_EQ(Tag(prot, "xMotivo"), c.xMotivo);
      // A protocol number is present exactly when the note is authorised.
      EXPECT_EQ(Tag(prot, "nProt").empty(), c.cStat != "100");
    }
  }
  // The authorised number 40 keeps its key for the protocol query, and the
  // number taken over by the scripted 100 is now the other key's.
  EXPECT_EQ(Tag(Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(40))).corpo, "cStat"), "100");
  // A fourth key for number 40 now reports 539 naming the key with code 30000003. The scripted
  // authorisation above has replaced the first holder as the number's owner, while
  // ConsultaProtocolo still answers 100 for the first key.
  const std::string prot = Tag(Postar(TServico::RetAutorizacao,
                                      ConsReciNFe(AutorizarAssincrono({NotaAssinada([&] {
                                        NotaTeste n;
                                        n.numero = 40;
                                        n.codigo = 40000004;
                                        return n;
                                      }())})))
                                   .corpo,
                               "infProt");
  EXPECT_EQ(Tag(prot, "cStat"), "539");
  EXPECT_NE(Tag(prot, "xMotivo").find("[chNFe:" + ChaveNota(40, 30000003) + "]"), std::string::npos) << prot;
}

// What a real authority answers to what it already holds, kept across a
// restart on the same folder: the same event again (key, kind and sequence,
// in a later batch or twice in one) is 573 without protocol; a range voided
// again is 563; a note whose number lies in a voided range is 206, at the
// range's ends too, while the numbers around it and another series stay
// free.
TEST_F(ServicosAutoridade, EventoRepetidoFaixaInutilizadaENumeroInutilizado) {
  const std::string chave = ChaveNota(70);
  // Note 70 is authorised and its cancellation registered before the loop, so both rounds see an
  // event already held.
  ASSERT_EQ(Tag(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(70)}, true)).corpo, "infProt"), "cStat"), "100");
  RespostaEnvio r = Postar(TServico::RecepcaoEvento, EnvEvento({EventoAssinado(chave, 1)}));
  ASSERT_EQ(Tag(Tag(r.corpo, "retEvento"), "cStat"), "135");
  ASSERT_EQ(Tag(Postar(TServico::Inutilizacao, InutNFeAssinada()).corpo, "cStat"), "102");  // series 1, 1 to 10

  // Number 5 of series 2 shares its number with the voided series-1 range, but belongs to another
  // numbering.
  NotaTeste serie2;
  serie2.numero = 5;
  serie2.serie = 2;
  // The second round runs after the restart at the end of the loop body, so every answer must come
  // from state kept in the authority's folder.
  for (int rodada = 0; rodada < 2; ++rodada) {
    SCOPED_TRACE(rodada == 0 ? "antes de reiniciar" : "depois de reiniciar");
    // Sequence 1 repeats the event registered above. The second and third events are identical,
    // with sequence 2 in round 0 and 4 in round 1, so round 1 does not reuse round 0's. This gives
    // 573, 135, 573.
    r = Postar(TServico::RecepcaoEvento,
               EnvEvento({EventoAssinado(chave, 1), EventoAssinado(chave, 2 + 2 * rodada), EventoAssinado(chave, 2 + 2 * rodada)}));
    ConfereSchema(Mensagem(r), "retEnvEventoCancNFe_v1.00.xsd");
    const auto respostas = Tags(r.corpo, "retEvento");
    ASSERT_EQ(respostas.size(), 3u);
    const char* esperados[] = {"573", "135", "573"};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Tag(respostas[i], "cStat"), esperados[i]);
      // Only the middle, newly registered event gets a protocol number.
      EXPECT_EQ(Tag(respostas[i], "nProt").empty(), i != 1);
    }
    EXPECT_EQ(Tag(respostas[0], "xMotivo"), "Rejeição: Duplicidade de Evento");
    EXPECT_EQ(Tag(respostas[0], "chNFe"), chave);

    // The same range as the one voided before the loop is refused with 563, before and after the
    // restart.
    r = Postar(TServico::Inutilizacao, InutNFeAssinada());
    EXPECT_EQ(Tag(r.corpo, "cStat"), "563");
    EXPECT_EQ(Tag(r.corpo, "xMotivo"), "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    ConfereSchema(Mensagem(r), "retInutNFe_v4.00.xsd");

    struct Caso {
      std::string nome;
      std::string nota;
      bool sincrono;
      std::string cStat;
    };
    const Caso casos[] = {
        {"primeiro da faixa", NotaAssinada(1), true, "206"},
        {"meio da faixa, em lote", NotaAssinada(5), false, "206"},
        {"último da faixa", NotaAssinada(10), true, "206"},
        {"outra série", NotaAssinada(serie2), true, rodada == 0 ? "100" : "204"},
        {"depois da faixa", NotaAssinada(11 + rodada), true, "100"},
    };
    for (const auto& c : casos) {
      SCOPED_TRACE(c.nome);
      std::string prot;
      if (c.sincrono) {
        r = Postar(TServico::Autorizacao, EnviNFe({c.nota}, true));
        ConfereSchema(Mensagem(r), "retEnviNFe_v4.00.xsd");
        prot = Tag(r.corpo, "infProt");
      } else {
        r = Postar(TServico::RetAutorizacao, ConsReciNFe(AutorizarAssincrono({c.nota})));
        ConfereSchema(Mensagem(r), "retConsReciNFe_v4.00.xsd");
        prot = Tag(r.corpo, "infProt");
      }
      EXPECT_EQ(Tag(prot, "cStat"), c.cStat);
      if (c.cStat == "206") {
        EXPECT_EQ(Tag(prot, "xMotivo"), "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
        EXPECT_EQ(Tag(prot, "nProt"), "");
      }
    }
    // A refused note takes no number: the protocol query does not know it.
    EXPECT_EQ(Tag(Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(5))).corpo, "cStat"), "217");

    // The old instance is destroyed first. A new one with the same configuration is started and
    // given the service table again before the next round posts to it, the same sequence used
    // after every reset in this file.
    autoridade.reset();
    autoridade = std::make_unique<autoridade::TAutoridadeLocal>(Configuracao());
    autoridade->Iniciar();
    autoridade->CarregarTabela(TabelaTeste());
  }
}

// As the real authority, a range holding a number that a note taken here
// uses (authorised, denied, cancelled) is not voided: 241, without protocol,
// and nothing recorded. A refused note uses no number; another series is
// another numbering.
TEST_F(ServicosAutoridade, InutilizacaoDeNumeroUsadoRecusada) {
  // Sends one note synchronously and returns the cStat of its infProt, not the batch's.
  auto autorizar = [&](const std::string& nota) {
    return Tag(Tag(Postar(TServico::Autorizacao, EnviNFe({nota}, true)).corpo, "infProt"), "cStat");
  };
  ASSERT_EQ(autorizar(NotaAssinada(3)), "100");
  TRoteiro denegada;
  denegada.cStatItens = {301};
  autoridade->Roteirizar(TServico::Autorizacao, denegada);
  // The denial script is used by note 5. Note 7 is then authorised and cancelled, so the range
  // holds an authorised, a denied and a cancelled number.
  ASSERT_EQ(autorizar(NotaAssinada(5)), "301");
  ASSERT_EQ(autorizar(NotaAssinada(7)), "100");
  ASSERT_EQ(Tag(Tag(Postar(TServico::RecepcaoEvento, EnvEvento({EventoAssinado(ChaveNota(7))})).corpo, "retEvento"),
                "cStat"),
            "135");
  NotaTeste recusada;
  recusada.numero = 9;
  recusada.trocas = {{"<ICMSTot><vBC>20.00</vBC>", "<ICMSTot><vBC>21.00</vBC>"}};
  // Note 9 is rejected with 531, so number 9 stays unused.
  ASSERT_EQ(autorizar(NotaAssinada(recusada)), "531");

  // Each of 1–4, 3–3, 5–5 and 6–7 contains number 3, 5 or 7 and gets 241. Range 8–9 holds only the
  // free 8 and the refused 9, and series 2 is a separate numbering; both are voided with 102.
  const struct {
    int inicial, final_, serie;
    const char* cStat;
  } casos[] = {{1, 4, 1, "241"}, {3, 3, 1, "241"}, {5, 5, 1, "241"}, {6, 7, 1, "241"},
               {8, 9, 1, "102"}, {3, 3, 2, "102"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.inicial) + " a " + std::to_string(c.final_) + ", série " + std::to_string(c.serie));
    const RespostaEnvio r = Postar(TServico::Inutilizacao, InutNFeAssinada(c.inicial, c.final_, c.serie));
    ConfereSchema(Mensagem(r), "retInutNFe_v4.00.xsd");
    EXPECT_EQ(Tag(r.corpo, "cStat"), c.cStat);
    // nProt is absent exactly on refusal.
    EXPECT_EQ(Tag(r.corpo, "nProt").empty(), std::string(c.cStat) == "241");
    if (std::string(c.cStat) == "241") {
      EXPECT_EQ(Tag(r.corpo, "xMotivo"), "Rejeição: Um número da faixa já foi utilizado");
    }
  }
  // The range refused is not voided: its free number is still authorised.
  EXPECT_EQ(autorizar(NotaAssinada(4)), "100");
}

// The receipt's tMed, enforced: a query less than tMed seconds (of the
// authority's clock) after the 103 answers 656 and changes nothing; once
// the time has passed the batch answers as usual. A script sets it per
// batch; without either, nothing is enforced and the receipt says 0.
TEST_F(ServicosAutoridade, TempoMedioDoReciboExigido) {
  // With the default configuration the receipt's tMed is 0 and nothing is enforced.
  EXPECT_EQ(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(90)})).corpo, "tMed"), "0");

  autoridade.reset();
  // The clock is an atomic captured by reference in Relogio, so the test moves the authority's
  // time just by storing into `agora`.
  std::atomic<long long> agora{kAgoraTeste};
  autoridade::TConfiguracao c = Configuracao();
  c.Relogio = [&agora] { return static_cast<std::time_t>(agora.load()); };
  // TMed 3 with ExigirTMed true enforces three seconds between the 103 and the first accepted
  // query.
  c.TMed = 3;
  c.ExigirTMed = true;
  autoridade = std::make_unique<autoridade::TAutoridadeLocal>(c);
  autoridade->Iniciar();
  autoridade->CarregarTabela(TabelaTeste());

  // One in-processing answer, so the first accepted query gives 105 and the next gives 104.
  TRoteiro emProcessamento;
  emProcessamento.EmProcessamento = 1;
  autoridade->Roteirizar(TServico::Autorizacao, emProcessamento);
  RespostaEnvio r = Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(91)}));
  ASSERT_EQ(Tag(r.corpo, "cStat"), "103");
  EXPECT_EQ(Tag(r.corpo, "tMed"), "3");
  const std::string nRec = Tag(r.corpo, "nRec");
  struct Passo {
    long long segundos;  // after the 103
    std::string cStat;
  };
  // At 0 and 2 seconds the query gets 656 and does not use up the in-processing answer. At 3
  // seconds, exactly tMed, the query is accepted and gets 105; a second query at 3 gets 104.
  for (const Passo& p : {Passo{0, "656"}, Passo{2, "656"}, Passo{3, "105"}, Passo{3, "104"}}) {
    SCOPED_TRACE(p.segundos);
    agora = kAgoraTeste + p.segundos;
    r = Postar(TServico::RetAutorizacao, ConsReciNFe(nRec));
    EXPECT_EQ(Tag(r.corpo, "cStat"), p.cStat);
    ConfereSchema(Mensagem(r), "retConsReciNFe_v4.00.xsd");
    if (p.cStat == "656") {
      EXPECT_EQ(Tag(r.corpo, "xMotivo"), "Rejeição: Consumo Indevido");
      EXPECT_TRUE(Tags(r.corpo, "protNFe").empty());
    }
  }
  // The last reply of the loop is the 104, whose note is authorised.
  EXPECT_EQ(Tag(Tag(r.corpo, "infProt"), "cStat"), "100");

  // Per batch: not enforced; enforced with a tMed of its own.
  TRoteiro livre;
  // ExigirTMed = 0 turns enforcement off for one batch. The reader test shows -1 means unset,
  // leaving the configuration's setting. The clock moves to +100 seconds.
  livre.ExigirTMed = 0;
  autoridade->Roteirizar(TServico::Autorizacao, livre);
  agora = kAgoraTeste + 100;
  // Batch 92 is queried in the same second it was sent and still gets 104.
  r = Postar(TServico::RetAutorizacao, ConsReciNFe(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(92)})).corpo, "nRec")));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "104");
  TRoteiro curto;
  // Only TMed is scripted, so enforcement comes from the configuration. The receipt shows 1, and a
  // query in the same second gets 656.
  curto.TMed = 1;
  autoridade->Roteirizar(TServico::Autorizacao, curto);
  r = Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(93)}));
  EXPECT_EQ(Tag(r.corpo, "tMed"), "1");
  const std::string nRec93 = Tag(r.corpo, "nRec");
  EXPECT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec93)).corpo, "cStat"), "656");

  // Kept across a restart: the batch still owes its time.
  autoridade.reset();
  autoridade = std::make_unique<autoridade::TAutoridadeLocal>(c);
  autoridade->Iniciar();
  autoridade->CarregarTabela(TabelaTeste());
  // After the restart, at the same +100 seconds, the batch still owes its second. At +101 seconds
  // it answers 104.
  EXPECT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec93)).corpo, "cStat"), "656");
  agora = kAgoraTeste + 101;
  EXPECT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec93)).corpo, "cStat"), "104");
}

TEST_F(ServicosAutoridade, MensagemRoteirizadaVaiNoEnvelope) {
  // The scripted message goes into the envelope verbatim, even with cStat 999, and is compared
  // byte for byte without a schema check.
  TRoteiro literal;
  literal.Mensagem = "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>999</cStat>"
                     "</retConsStatServ>";
  autoridade->Roteirizar(TServico::StatusServico, literal);
  const RespostaEnvio r = Postar(TServico::StatusServico, ConsStatServ());
  EXPECT_EQ(Mensagem(r), literal.Mensagem);
}

// ---- Readers of scripts and tables ------------------------------------------------------------------

TEST(RoteiroAutoridade, LeSecoesEmOrdemEArquivosReferidos) {
  // The "@corpo.xml" reference in the script is resolved against this folder, the second argument
  // of LerRoteiro.
  const std::string pasta = PastaTemporaria();
  GravarArquivo(pasta + "/corpo.xml", "<x/>");
  // Exercises a ';' comment line and a CRLF ending. The lower-case "nfeautorizacao" section name
  // is accepted, and NfeRetRecepcao maps to RetAutorizacao. Empty list items become 0 in
  // cStatItens and "" in digVal.
  const auto r = autoridade::LerRoteiro(
      "; comentário\n[NfeRetRecepcao]\ncStat = 105\nrepetir=0\r\n[nfeautorizacao]\nmodo=sincrono\ncStatItens=100,,539\n"
      "digVal=,ABC=\nemProcessamento=3\nfalha=atraso\natrasoMs=250\ntMed=4\nexigirTMed=sim\n[CscNFCe]\ncorpo=@corpo.xml\nstatusHttp=503\n"
      "[RecepcaoEvento]\nordem=inversa\n",
      pasta);
  // One entry per section, kept in the order the sections appear in the text.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].first, TServico::RetAutorizacao);
  EXPECT_EQ(r[0].second.cStat, 105);
  EXPECT_EQ(r[0].second.Repeticoes, 0);
  EXPECT_EQ(r[1].first, TServico::Autorizacao);
  EXPECT_EQ(r[1].second.Modo, TModoAutorizacao::Sincrono);
  EXPECT_EQ(r[1].second.cStatItens, (std::vector<int>{100, 0, 539}));
  EXPECT_EQ(r[1].second.digVal, (std::vector<std::string>{"", "ABC="}));
  EXPECT_EQ(r[1].second.EmProcessamento, 3);
  EXPECT_EQ(r[1].second.Falha, autoridade::TFalha::Atraso);
  EXPECT_EQ(r[1].second.AtrasoMs, 250);
  EXPECT_EQ(r[1].second.TMed, 4);
  EXPECT_EQ(r[1].second.ExigirTMed, 1);
  // A section that omits tMed and exigirTMed leaves both at -1. This differs from an explicit
  // exigirTMed of 0 (off) or "sim" (1).
  EXPECT_EQ(r[0].second.TMed, -1);
  EXPECT_EQ(r[0].second.ExigirTMed, -1);
  EXPECT_EQ(r[2].first, TServico::AdministrarCSC);
  // corpo=@file loads the file's contents into Corpo and sets TemCorpo.
  EXPECT_TRUE(r[2].second.TemCorpo);
  EXPECT_EQ(r[2].second.Corpo, "<x/>");
  EXPECT_EQ(r[2].second.StatusHttp, 503);
  EXPECT_FALSE(r[2].second.RespostasEmOrdemInversa);
  EXPECT_EQ(r[3].first, TServico::RecepcaoEvento);
  EXPECT_TRUE(r[3].second.RespostasEmOrdemInversa);
  // The temporary folder is removed only if no ASSERT above stopped the test.
  fs::remove_all(pasta);
}

TEST(RoteiroAutoridade, RecusaTextoInvalidoNomeandoALinha) {
  const std::pair<const char*, const char*> casos[] = {
      {"cStat=100\n", "linha 1: valor fora de uma seção"},
      {"[Inexistente]\n", "linha 1: serviço desconhecido \"Inexistente\""},
      {"[NfeStatusServico\n", "linha 1: seção sem \"]\""},
      {"[NfeStatusServico]\n\ncStat=abc\n", "linha 3: número inválido \"abc\""},
      {"[NfeStatusServico]\nfalha=nenhuma\n", "linha 2: falha desconhecida \"nenhuma\""},
      {"[NfeStatusServico]\nsemIgual\n", "linha 2: linha sem \"=\""},
      {"[NfeStatusServico]\ncor=azul\n", "linha 2: chave desconhecida \"cor\""},
      {"[RecepcaoEvento]\nordem=aleatoria\n", "linha 2: ordem desconhecida \"aleatoria\""},
      {"[NfeAutorizacao]\nexigirTMed=talvez\n", "linha 2: exigirTMed inválido \"talvez\""},
      {"[NfeAutorizacao]\ntMed=-1\n", "linha 2: número inválido \"-1\""},
      {"[NfeStatusServico]\ncorpo=@/nao/existe.xml\n", "linha 2: arquivo não encontrado"},
  };
  // Each text must throw std::invalid_argument containing the expected message. Returning normally
  // adds a failure, and any other exception type escapes and fails the test.
  for (const auto& [texto, mensagem] : casos) {
    SCOPED_TRACE(texto);
    try {
      // The empty folder is enough, since the one file reference in the cases is absolute.
      autoridade::LerRoteiro(texto, "");
      ADD_FAILURE() << "aceito";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(mensagem), std::string::npos) << e.what();
    }
  }
}

TEST(TabelaAutoridade, CaminhosDosServicosDaTabela) {
  // Maps URL paths to services. The host and a "?wsdl" query are dropped, and a URL without a path
  // becomes "/". Spaces around '=' are trimmed and the name's case is ignored. Usar, WSDL, QR-code
  // and NfeConsultaDest entries yield nothing. NfeRecepcao_2.00 maps to Autorizacao and
  // RecepcaoEPEC to RecepcaoEvento.
  const auto t = autoridade::LerTabelaServicos(
      "[NFe_SP_H]\nUsar=NFe_SVRS_H\nWSDL=WSDL_V4\nNfeStatusServico_4.00=https://h:1/ws/status?wsdl\n"
      "NFeAutorizacao_4.00 = https://h:1/ws/lote\nNfeRetAutorizacao_4.00=https://h:1/ws/lote\n"
      "[NFCe_SP_H]\nURL-QRCode_2.00=https://h:1/qrcode\nCscNFCe=https://outro/csc\nNfeConsultaDest_1.01=https://h:1/d\n"
      "RecepcaoEPEC_4.00=https://h:1/epec\nNfeRecepcao_2.00=https://h:1\n");
  // Two services on one path are both kept, in the order read.
  const std::map<std::string, std::vector<TServico>> esperado = {
      {"/ws/status", {TServico::StatusServico}},
      {"/ws/lote", {TServico::Autorizacao, TServico::RetAutorizacao}},
      {"/csc", {TServico::AdministrarCSC}},
      {"/epec", {TServico::RecepcaoEvento}},
      {"/", {TServico::Autorizacao}}};
  EXPECT_EQ(t, esperado);
}

TEST_F(ServicosAutoridade, CaminhoDeDoisServicosDecidePelaMensagem) {
  // Both services share "/lote", so the path alone cannot choose the service; the message sent
  // must decide.
  autoridade->CarregarTabela("[NFe_SP_H]\nNfeAutorizacao_4.00=https://x/lote\nNfeRetAutorizacao_4.00=https://x/lote\n");
  const std::string nRec =
      Tag(Enviar(autoridade->URL("/lote"), Envelope(EnviNFe({NotaAssinada(1)}), "NFeAutorizacao4")).corpo, "nRec");
  // The record of each request shows which service the authority chose for the shared path.
  EXPECT_EQ(autoridade->Registros().back().Servico, TServico::Autorizacao);
  const RespostaEnvio r = Enviar(autoridade->URL("/lote"), Envelope(ConsReciNFe(nRec), "NFeRetAutorizacao4"));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "104");
  EXPECT_EQ(autoridade->Registros().back().Servico, TServico::RetAutorizacao);
}

}  // namespace
}  // namespace vizu::teste
