// Emission speed beside the libraries' floor, in one run: each stage of our
// emission is timed against the same work done by libxml2 and OpenSSL alone
// (or by xmlsec1 for the signature), in interleaved rounds whose medians are
// compared; then the whole emission runs on 1, 2, 4 and 8 threads, each on
// its own objects, and every output must equal the single-thread one.
//
//   benchmark_emissao [rounds=15] [notes per thread run=400]
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeW.h"
#include "document/NFeTestFixtures.h"
#include "foundation/base/VIZuInicializacao.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

// ---- The notes ------------------------------------------------------------------------------

// The tests' minimal note with `itens` items whose texts carry accents,
// blanks and characters to escape, as real descriptions do.
void Preencher(vizu::TNFe& nfe, int itens, int numero) {
  // Starts from the tests' minimal note and empties its item list, so the note carries exactly
  // `itens` items, numbered 1 to `itens` by the loop below.
  vizu::teste::PreencherNFeMinima(nfe);
  nfe.Det.Clear();
  nfe.Ide.nNF = numero;
  nfe.Ide.tpAmb = vizu::taHomologacao;
  nfe.Emit.EnderEmit.xMun = "SÃO PAULO";
  nfe.Dest.xNome = "JOSÉ DA SILVA";
  vizu::Currency total;
  for (int i = 1; i <= itens; ++i) {
    vizu::TDetCollectionItem& det = vizu::teste::AdicionarItem(nfe, i);
    const std::string num = std::to_string(i);
    vizu::TProd& prod = det.Prod;
    prod.cProd = "P" + num;
    prod.xProd = "CAMISETA  DE ALGODÃO Nº " + num + " - AÇÃO & PROMOÇÃO <ÚTIL>";
    // Quantity cycles through 1 to 7 because i % 7 runs 0..6: item 6 has 7, item 7 has 1. For item
    // 1, quantity 2 and unit price 11.1234567 give vProd from 22.2469134 through
    // Currency::FromDouble.
    prod.qCom = prod.qTrib = 1 + i % 7;
    prod.vUnCom = prod.vUnTrib = 10.1234567 + i;
    prod.vProd = vizu::Currency::FromDouble(prod.qCom.ToDouble() * prod.vUnCom);
    prod.xPed = "PEDIDO " + num;
    prod.nItemPed = num;
    // The three bases take the item value, and the taxes are 18%, 1.65% and 7.6% of it.
    det.Imposto.ICMS.vBC = det.Imposto.PIS.vBC = det.Imposto.COFINS.vBC = prod.vProd;
    det.Imposto.ICMS.vICMS = vizu::Currency::FromDouble(prod.vProd.ToDouble() * 0.18);
    det.Imposto.PIS.vPIS = vizu::Currency::FromDouble(prod.vProd.ToDouble() * 0.0165);
    det.Imposto.COFINS.vCOFINS = vizu::Currency::FromDouble(prod.vProd.ToDouble() * 0.076);
    det.infAdProd = "Informação adicional do item " + num + "; lote único";
    total += prod.vProd;
  }
  // The base, product and note totals and the first payment all take the summed item values;
  // pag[0] relies on the minimal note holding at least one payment.
  vizu::TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = tot.vProd = tot.vNF = total;
  tot.vICMS = tot.vPIS = tot.vCOFINS = vizu::Currency();
  nfe.pag[0]->vPag = total;
  nfe.InfAdic.infCpl = "Documento emitido em homologação; sem valor fiscal";
}

// Builds a fresh note and returns its unsigned XML, moved out of the writer's generator.
std::string Escrever(int itens, int numero) {
  vizu::TNFe nfe;
  Preencher(nfe, itens, numero);
  vizu::TNFeW escritor(nfe);
  escritor.GerarXml();
  return std::move(escritor.Gerador.ArquivoFormatoXML);
}

// ---- Our emission ------------------------------------------------------------------------------

struct Ambiente {
  std::string pasta;
  std::string pfx;
  std::string schema;
};

// Each call makes its own facade on OpenSSL and libxml2, loaded with the PFX bytes; the password
// matches the -passout given when the PFX is made in main, and threads call this so that none
// shares a facade.
std::unique_ptr<vizu::TDFeSSL> NovaFachada(const Ambiente& amb) {
  auto ssl = std::make_unique<vizu::TDFeSSL>();
  ssl->SetSSLCryptLib(vizu::cryOpenSSL);
  ssl->SetSSLXmlSignLib(vizu::xsLibXml2);
  ssl->SetDadosPFX(amb.pfx);
  ssl->SetSenha("bench");
  return ssl;
}

// Build, write, sign and validate one note; the signed text.
std::string Emitir(vizu::TDFeSSL& ssl, const std::string& schema, int itens, int numero) {
  std::string msg;
  bool valido = false;
  // A note that fails signing or validation ends the process with code 1, so no timing ever covers
  // a rejected note.
  std::string assinado = ssl.AssinarEValidar(Escrever(itens, numero), "NFe", "infNFe", schema, valido, msg);
  if (!valido) {
    std::fprintf(stderr, "nota %d inválida: %s\n", numero, msg.c_str());
    std::exit(1);
  }
  return assinado;
}

// ---- The floor: libxml2 and OpenSSL alone ---------------------------------------------------------

struct LiberarDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

// The Doc frees the tree when it leaves scope, so a timed Parse whose result is discarded also
// times xmlFreeDoc.
Doc Parse(const std::string& xml) {
  // The parser at its quickest: short texts kept inside their nodes.
  return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_COMPACT));
}

std::string C14N(xmlDoc* doc) {
  xmlChar* saida = nullptr;
  // Canonical XML 1.0 of the whole document, without comments; a negative length on failure is
  // clamped to 0 and gives an empty string.
  int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &saida);
  std::string r(reinterpret_cast<const char*>(saida), static_cast<std::size_t>(std::max(n, 0)));
  xmlFree(saida);
  return r;
}

// The floor's own key, compiled schema and SignedInfo, all filled in main before the first call.
struct Piso {
  EVP_PKEY* chave = nullptr;
  xmlSchema* schema = nullptr;
  std::string signedInfo;  // the canonical SignedInfo of a signed note

  // Parse, canonicalise the document, digest it, sign a SignedInfo of the
  // same size with RSA-SHA1 and validate the tree against the schema.
  void AssinarEValidar(const std::string& xml) const {
    Doc doc = Parse(xml);
    std::string canonico = C14N(doc.get());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    // SHA-1 over the canonical bytes, the digest step of an XML signature.
    EVP_Digest(canonico.data(), canonico.size(), digest, &tamanho, EVP_sha1(), nullptr);
    Assinar(signedInfo);
    // A new validation context per note; an invalid tree ends the process before the context is
    // freed.
    xmlSchemaValidCtxt* ctx = xmlSchemaNewValidCtxt(schema);
    if (xmlSchemaValidateDoc(ctx, doc.get()) != 0) {
      std::fprintf(stderr, "piso: nota inválida\n");
      std::exit(1);
    }
    xmlSchemaFreeValidCtxt(ctx);
  }

  void Assinar(const std::string& dados) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The 2048-bit key made in main gives a 256-byte RSA signature, well within this buffer.
    unsigned char assinatura[1024];
    std::size_t tamanho = sizeof assinatura;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
    EVP_DigestSign(ctx, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(dados.data()), dados.size());
    EVP_MD_CTX_free(ctx);
  }
};

// ---- Measuring --------------------------------------------------------------------------------

double Segundos(const std::function<void()>& f) {
  auto inicio = Relogio::now();
  f();
  return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// Takes a copy and picks the upper middle value; 15 rounds give index 7, the eighth smallest. It
// needs a non-empty vector, which the minimum of 3 rounds in main ensures.
double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Ler(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Runs a shell command; a non-zero status prints its first 200 characters and ends the process.
void Executar(const std::string& comando) {
  if (std::system(comando.c_str()) != 0) {
    std::fprintf(stderr, "falhou: %s\n", comando.substr(0, 200).c_str());
    std::exit(1);
  }
}

// One row of the stage table: our time and the floor's in seconds per note, and the largest ratio
// that counts as met.
struct Linha {
  const char* etapa;
  double nossa = 0, piso = 0;  // seconds per note
  double meta = 0;
  const char* nomePiso;
};

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument makes atoi return 0, which the clamps raise to 3 rounds and 8 notes.
  const int rodadas = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
  const int notasPorExecucao = argc > 2 ? std::max(8, std::atoi(argv[2])) : 400;
  vizu::InicializarFundacao();
  // Every note writes its times with the state table's offset, whatever the
  // machine's zone; set before any thread starts.
  vizu::FusoHorarioGlobal().SetModoDeteccao(vizu::tzFSC);
  xmlInitParser();

  Ambiente amb;
  std::string modelo = (fs::temp_directory_path() / "vizu-emissao-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so modelo becomes the real directory
  // name.
  if (::mkdtemp(modelo.data()) == nullptr) return 1;
  amb.pasta = modelo;
  amb.schema = vizu::PastaSchemasNFePadrao() + "/nfe_v4.00.xsd";
  // Makes a self-signed 2048-bit RSA certificate and its key, then a PFX whose password matches
  // the one NovaFachada sets.
  Executar("cd " + amb.pasta +
           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout chave.pem -out cert.pem -days 30 -sha256 "
           "-subj '/C=BR/CN=EMPRESA EMITENTE LTDA:11222333000181' 2>/dev/null && openssl pkcs12 -export -inkey "
           "chave.pem -in cert.pem -out cert.pfx -passout pass:bench");
  amb.pfx = Ler(amb.pasta + "/cert.pfx");

  auto ssl = NovaFachada(amb);
  Piso piso;
  {
    FILE* f = std::fopen((amb.pasta + "/chave.pem").c_str(), "r");
    // The floor signs with the same key, read from the PEM, and parses the schema once, outside
    // every timing.
    piso.chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    xmlSchemaParserCtxt* p = xmlSchemaNewParserCtxt(amb.schema.c_str());
    piso.schema = xmlSchemaParse(p);
    xmlSchemaFreeParserCtxt(p);
  }

  // The notes of the stages.
  const std::string escrita20 = Escrever(20, 1);
  // The floor re-parses this signed text, so both sides handle a note of the same content and
  // size.
  const std::string assinada20 = Emitir(*ssl, amb.schema, 20, 1);
  {
    const std::size_t a = assinada20.find("<SignedInfo"), b = assinada20.find("</SignedInfo>");
    // 13 is the length of "</SignedInfo>", so the cut ends just after the closing tag: with a at
    // 100 and b at 900, substr(100, 813).
    piso.signedInfo = assinada20.substr(a, b + 13 - a);
  }
  const std::string escrita990 = Escrever(990, 1);
  // Signed only, not validated; the reading and signing stages use it.
  std::string assinada990 = ssl->Assinar(escrita990, "NFe", "infNFe");
  // xmlsec1 signs the same note from a template already in it.
  {
    vizu::TNFe nfe;
    Preencher(nfe, 990, 1);
    vizu::TNFeW w(nfe);
    // The signature template is written into the note so that xmlsec1 only has to fill it.
    w.Opcoes.GerarTagAssinatura = vizu::taSempre;
    w.GerarXml();
    std::ofstream(amb.pasta + "/modelo990.xml", std::ios::binary) << w.Gerador.ArquivoFormatoXML;
  }
  // One xmlsec1 run signs 20 copies, and its time is divided by 20, so the process start is shared
  // among the signatures.
  const int copiasXmlsec = 20;
  std::string listaXmlsec;
  for (int i = 0; i < copiasXmlsec; ++i) {
    const std::string arquivo = amb.pasta + "/m" + std::to_string(i) + ".xml";
    fs::copy_file(amb.pasta + "/modelo990.xml", arquivo);
    listaXmlsec += " " + arquivo;
  }
  // --id-attr:Id declares infNFe's Id as an ID attribute, so the Reference URI of the template can
  // find the signed element.
  const std::string comandoXmlsec = "xmlsec1 sign --privkey-pem " + amb.pasta + "/chave.pem," + amb.pasta +
                                    "/cert.pem --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe" +
                                    listaXmlsec + " > /dev/null";

  const int lote20 = 50;  // 20-item notes per round
  // Slots: 0 our emission and 1 its floor, 2 writing and 3 parsing the written text, 4 reading and
  // 5 parsing the signed text, 6 our signing and 7 xmlsec1's.
  std::vector<double> t[8];
  for (int r = -1; r < rodadas; ++r) {  // round -1 only warms up
    // Our emission and the floor take turns note by note, so that neither
    // side runs in a calmer moment of the machine than the other.
    double nossa = 0, base = 0;
    for (int i = 0; i < lote20; ++i) {
      // Our side builds and writes the note as well, while the floor starts from the finished
      // signed text.
      nossa += Segundos([&] { Emitir(*ssl, amb.schema, 20, 1); });
      base += Segundos([&] { piso.AssinarEValidar(assinada20); });
    }
    t[0].push_back(nossa / lote20);
    t[1].push_back(base / lote20);
    t[2].push_back(Segundos([&] { Escrever(990, 1); }));
    t[3].push_back(Segundos([&] { Parse(escrita990); }));
    t[4].push_back(Segundos([&] {
      vizu::TNFe nfe;
      vizu::TNFeR leitor(nfe);
      leitor.Leitor.Arquivo = assinada990;
      leitor.LerXml();
      // A reading that loses items ends the process, so a fast but wrong reading is never
      // reported.
      if (nfe.Det.Count() != 990) std::exit(1);
    }));
    t[5].push_back(Segundos([&] { Parse(assinada990); }));
    t[6].push_back(Segundos([&] { ssl->Assinar(escrita990, "NFe", "infNFe"); }));
    t[7].push_back(Segundos([&] { Executar(comandoXmlsec); }) / copiasXmlsec);
    // The warm-up round fills every slot once and is then discarded.
    if (r < 0)
      for (auto& v : t) v.clear();
  }

  const Linha linhas[] = {
      {"build + write + sign + validate, 20 items", Mediana(t[0]), Mediana(t[1]), 1.3,
       "parse + C14N + RSA-SHA1 + schema"},
      {"write, 990 items", Mediana(t[2]), Mediana(t[3]), 2.0, "libxml2 parse"},
      {"read into the model, 990 items", Mediana(t[4]), Mediana(t[5]), 2.0, "libxml2 parse"},
      {"sign, 990 items", Mediana(t[6]), Mediana(t[7]), 0.5, "xmlsec1 per signature"},
  };
  std::printf("Stages (medians of %d interleaved rounds; 20-item notes %zu bytes signed, 990-item %zu)\n", rodadas,
              assinada20.size(), assinada990.size());
  std::printf("%-44s %10s %10s  %-34s %7s %7s  %s\n", "stage", "ours ms", "floor ms", "floor", "ratio", "target",
              "");
  std::string perdidas;
  for (const Linha& l : linhas) {
    // With ours at 2.6 ms and the floor at 2.0 ms the ratio is 1.30, which still meets a target of
    // 1.3 because the test is <=.
    const double razao = l.nossa / l.piso;
    const bool ok = razao <= l.meta;
    // Names of missed stages joined with "; ".
    if (!ok) perdidas += std::string(perdidas.empty() ? "" : "; ") + l.etapa;
    std::printf("%-44s %10.3f %10.3f  %-34s %6.2fx %6.2fx  %s\n", l.etapa, 1000 * l.nossa, 1000 * l.piso,
                l.nomePiso, razao, l.meta, ok ? "ok" : "MISSED");
  }

  // ---- Threads ----
  std::vector<std::string> referencia(static_cast<std::size_t>(notasPorExecucao));
  // Reference outputs, made on the main thread with note numbers 1 to N, the same numbers the
  // threads use.
  for (int i = 0; i < notasPorExecucao; ++i)
    referencia[static_cast<std::size_t>(i)] = Emitir(*ssl, amb.schema, 20, i + 1);
  std::printf("\nWhole emission of %d 20-item notes (each thread with its own objects)\n", notasPorExecucao);
  std::printf("%8s %12s %10s  %s\n", "threads", "notes/s", "speed-up", "outputs");
  double umaThread = 0;
  bool iguais = true;
  for (int threads : {1, 2, 4, 8}) {
    std::vector<std::string> saidas(static_cast<std::size_t>(notasPorExecucao));
    // Each fetch_add hands out a distinct index, so every slot of saidas is written by exactly one
    // thread, and the joins complete before the comparison.
    std::atomic<int> proxima{0};
    const double s = Segundos([&] {
      std::vector<std::thread> grupo;
      for (int k = 0; k < threads; ++k) {
        grupo.emplace_back([&] {
          auto propria = NovaFachada(amb);
          // i takes its value in the condition, before the first use.
          for (int i; (i = proxima.fetch_add(1)) < notasPorExecucao;)
            saidas[static_cast<std::size_t>(i)] = Emitir(*propria, amb.schema, 20, i + 1);
        });
      }
      for (auto& th : grupo) th.join();
    });
    // Compares every signed text byte for byte against the single-thread run.
    const bool mesmas = saidas == referencia;
    iguais = iguais && mesmas;
    const double taxa = notasPorExecucao / s;
    // Threads start at 1, so the one-thread rate is set before any speed-up is divided by it.
    if (threads == 1) umaThread = taxa;
    std::printf("%8d %12.0f %9.2fx  %s\n", threads, taxa, taxa / umaThread,
                mesmas ? "identical to one thread" : "DIFFERENT from one thread");
  }

  EVP_PKEY_free(piso.chave);
  xmlSchemaFree(piso.schema);
  fs::remove_all(amb.pasta);
  vizu::FinalizarFundacao();
  std::printf("\n%s; %s\n", perdidas.empty() ? "all targets met" : ("targets missed: " + perdidas).c_str(),
              iguais ? "all outputs identical" : "SOME OUTPUT DIFFERS");
  // Missed targets are only printed; the exit code depends only on whether the outputs match.
  return iguais ? 0 : 1;
}
