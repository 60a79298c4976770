// What the tests of the fiscal screens share: the test database with its
// issuer in homologation for SP, its A1 certificate in a store folder of
// the test PKI, the program's root in the database's temporary folder, the
// shared NF-e component pointed at the in-process local authority, and the
// context the main window would hand to a screen.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "AplicacaoTeste.h"
#include "app/fiscal/UTelasFiscais.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

// A valid key of the test issuer (SP, series 1, March 2024, the test
// note's numeric code) for the number.
inline std::string ChaveDeTeste(int numero) {
  return ComporChaveAcesso(35, BancoDeTeste::kCnpj, 1, EncodeDate(2024, 3, 10), numero, 1, 10000001, 55);
}

// The test note (one item) under the key of the number: fields and key
// agree, as the authority's business rules want.
inline std::string NotaDeTeste(int numero) {
  std::string xml = NFeDeTeste(1);
  const std::string chave = ChaveDeTeste(numero);
  xml.replace(xml.find(kChaveTeste), 44, chave);
  xml.replace(xml.find("<nNF>1</nNF>"), 12, "<nNF>" + std::to_string(numero) + "</nNF>");
  xml.replace(xml.find("<cDV>7</cDV>"), 12, "<cDV>" + chave.substr(43) + "</cDV>");
  return xml;
}

class TelasFiscaisNaAutoridade : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VIZU_ROOT_DIR", banco.raiz().c_str(), 1);
    DefinirRelogio([] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); });
    const std::string store = banco.raiz() + "store";
    std::filesystem::create_directories(store + "/My");
    std::filesystem::copy_file(Pki().cnpj.pfx, store + "/My/empresa.pfx");
    GravarArquivo(banco.raiz() + "senhas", Pki().cnpj.serie + "=" + PKITeste::kSenha + "\n");
    ::chmod((banco.raiz() + "senhas").c_str(), 0600);
    Sql("update Emitente set SerirCert=:P0, tipoCertificado='A1', UF='SP'",
        {QString::fromStdString(Pki().cnpj.serie)});
    banco.dados().QEmitente.Abrir();

    autoridade::TConfiguracao configuracao = ConfiguracaoAutoridade();
    relogioAutoridade = configuracao.Relogio();
    configuracao.Relogio = [this] { return relogioAutoridade.load(); };
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(configuracao);
    sefaz->Iniciar();
    const std::string tabela = "[NFe_SP_H]\nNfeStatusServico_4.00=" + sefaz->URL("/ws/status") +
                               "\nNfeInutilizacao_4.00=" + sefaz->URL("/ws/inutilizacao") +
                               "\nRecepcaoEvento_1.00=" + sefaz->URL("/ws/evento") + "\n";
    sefaz->CarregarTabela(tabela);
    nfe.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela));
    nfe.Configuracoes().Certificados().SetRepositorio({store, banco.raiz() + "senhas"});
    nfe.SSL().CAFile = Pki().caPem;
  }
  void TearDown() override {
    sefaz.reset();
    DefinirRelogio({});
    ::unsetenv("VIZU_ROOT_DIR");
  }

  // Everything runs at the moment `emSaoPaulo` of São Paulo (-03:00): the
  // program's clock shows it in the computer's zone (the next day's 01:30
  // for 22:30 when the computer keeps UTC), the authority's clock is the
  // same instant.
  void RelogioEm(TDateTime emSaoPaulo) {
    const TDateTime relogio = IncMinute(emSaoPaulo, 180 - MinutosAteUTC(FusoHorarioSistema()));
    DefinirRelogio([relogio] { return relogio; });
    relogioAutoridade =
        static_cast<std::time_t>(std::llround((emSaoPaulo - EncodeDate(1970, 1, 1)) * 86400.0)) + 3 * 3600;
  }

  void Sql(const QString& sql, const QVariantList& valores = {}) {
    TConsulta q(banco.dados(), sql);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.Executar();
  }
  int Contar(const QString& sql, const QVariantList& valores = {}) {
    TConsulta q(banco.dados(), sql);
    for (int i = 0; i < valores.size(); ++i) q.SetParametro(i, valores[i]);
    q.Abrir();
    return q.Quantidade();
  }

  TContextoFiscal Contexto() {
    return {banco.dados(), nfe, [this] { return QString::number(banco.emitente); },
            [] { return QString::fromLatin1(BancoDeTeste::kCnpj); }, [] { return QStringLiteral("2"); }};
  }

  // The texts of the messages shown, in order.
  static QStringList Mensagens(const TDialogosRoteiro& r) {
    QStringList l;
    for (const auto& p : r.pedidos)
      if (p.tipo == QLatin1String("Mensagem")) l << p.mensagem.texto;
    return l;
  }

  // Schema and every signature of a saved document (xmllint and xmlsec1).
  static void ConferirDocumento(const std::string& arquivo, const std::string& schema) {
    std::string saida;
    EXPECT_EQ(Executar("xmllint --noout --schema " + PastaSchemas() + "/" + schema + " " + arquivo, &saida), 0)
        << saida;
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem +
                             " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infEvento --node-xpath "
                             "\"(//*[local-name()='Signature'])[" +
                             std::to_string(i) + "]\" " + arquivo,
                         &saida),
                0)
          << saida;
    }
  }

  BancoDeTeste banco;
  TVIZuNFe nfe;
  // The authority's clock (UTC seconds), read on its own thread.
  std::atomic<std::time_t> relogioAutoridade{0};
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
};

}  // namespace vizu::teste
