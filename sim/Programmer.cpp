#include "sim/Programmer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "include/Handshake.h"
#include "include/LM_Phapi.h"

namespace sim {
namespace {

constexpr uint32_t kMainPriority = 20;
constexpr char kAlgorithmProcess[] = "lm_alg_main";

}  // namespace

Programmer::Programmer(Job job)
    : m_job(std::move(job)),
      m_records(m_job.device),
      m_replaced_device(theDevice),
      m_fpga(m_job, m_records, m_journal),
      m_controller(m_job, m_fpga, m_journal),
      m_host(m_job, m_records, m_controller, m_fpga, m_journal) {
  m_journal.tracing = m_job.trace;
  Insert(m_job.sockets);
  theDevice = m_records.definition;
  m_kernel.emplace().Load("lm_main", lm_main, kMainPriority);
  Handshake();
  if (m_job.after_load) Call(m_job.after_load);
}

// ---- The module's life ----

// Sends a signal to the module and returns the answer of the same number, or null.
os::Signal* Programmer::Ask(os::Signal* request) {
  const os::SignalNumber number = request->number;
  const std::optional<os::Process> module = m_kernel->Hunt(kAlgorithmProcess);
  module ? os::send(request, *module) : os::free_buf(request);
  return os::receive(number);
}

void Programmer::Handshake() {
  auto* const request = static_cast<ProgApiSignal*>(os::alloc(sizeof(ProgApiSignal), LM_ALG_API_SIG));
  request->api = &m_host;
  os::Signal* const answer = Ask(request);
  if (answer == nullptr) return m_journal.Complain("the module did not answer the handshake");
  m_algorithm = &FlashAlg64::Of(*static_cast<AlgorithmSignal*>(answer)->algorithm);
  os::free_buf(answer);
}

bool Programmer::DestroyAlgorithm() {
  os::Signal* const answer = Ask(os::alloc(sizeof(os::Signal), LM_ALG_DESTRUCT_SIG));
  m_algorithm = nullptr;
  m_leftovers = {LM_Phapi::PoolBytesInUse(), m_controller.heap().in_use(), m_host.memory().in_use()};
  if (answer == nullptr) return false;
  os::free_buf(answer);
  return true;
}

void Programmer::Unload() {
  if (!m_kernel) return;
  if (m_algorithm != nullptr && !DestroyAlgorithm()) {
    m_journal.Complain("the destruction was not acknowledged");
  }
  if (m_kernel->signals_in_use() != 0) m_journal.Complain("a signal was never freed");
  m_kernel.reset();
  m_controller.SwitchOff();
  theDevice = m_replaced_device;
  // A real module's statics go with it; these must not outlive the host that they point at.
  LM_Phapi::m_flashapi_p = nullptr;
  LM_Phapi::m_initialized = false;
}

// ---- Steps ----

bool Programmer::Call(const std::function<void()>& call) {
  bool returned = false;
  try {
    if (m_algorithm != nullptr) {
      call();
      returned = true;
    }
  } catch (const Raised& raised) {
    if (!m_raised) m_raised = raised;
  }
  if (!returned) m_cut_short = true;
  if (!m_controller.interrupts_enabled()) m_journal.Complain("the module left the interrupts off");
  m_peak_pool = std::max<size_t>(m_peak_pool, LM_Phapi::PoolBytesInUse());
  return returned;
}

bool Programmer::Initialize() {
  return Call([&] { m_algorithm->Initialize(); });
}

bool Programmer::PowerUp() {
  m_power_up_begun = true;
  return Call([&] { m_algorithm->PowerUp(); });
}

bool Programmer::PowerDown() {
  m_power_up_begun = false;
  return Call([&] { m_algorithm->PowerDown(); });
}

bool Programmer::Do(Step step) {
  if (step == Step::kPowerCycle) return PowerDown() && PowerUp();

  bool passed = false;
  if (step == Step::kRead) m_host.SetReadSocket(m_job.read_socket);
  Call([&] {
    if (step == Step::kIdCheck) {
      passed = m_algorithm->IDCheck();
      return;
    }
    const OP_RESULT_E result = Perform(step);
    if (m_result == RESULT_PASS) m_result = result;
    passed = result == RESULT_PASS;
  });
  if (step == Step::kRead) m_host.SetReadSocket(std::nullopt);
  m_host.SetOperation(HOST_OP_PROGRAM);
  if (!passed) m_cut_short = true;
  return passed;
}

OP_RESULT_E Programmer::Perform(Step step) {
  const Bytes image = m_host.image();
  switch (step) {
    case Step::kErase: return m_algorithm->Erase();
    case Step::kBlankCheck: return m_algorithm->BlankCheck();
    case Step::kProgram: return WalkChunks(&AlgImagePaging::Program, HOST_OP_PROGRAM, image);
    case Step::kVerify: return WalkChunks(&AlgImagePaging::Verify, HOST_OP_VERIFY, image);
    case Step::kProgramVerify: {
      const OP_RESULT_E result = WalkChunks(&AlgImagePaging::Program, HOST_OP_PROGRAM_VERIFY, image);
      return result != RESULT_PASS ? result
                                   : WalkChunks(&AlgImagePaging::Verify, HOST_OP_PROGRAM_VERIFY, image);
    }
    case Step::kRead: return Read();
    default: throw std::logic_error("this step has no result code");
  }
}

OP_RESULT_E Programmer::WalkChunks(ChunkOperation operation, HOST_OP_E current, Bytes memory) {
  m_host.SetOperation(current);
  AlgImagePaging& paging = *m_algorithm;
  OP_RESULT_E result = RESULT_PASS;
  for (uint32_t block = 0; block < m_job.device.HostBlocks() && result == RESULT_PASS;) {
    ImagePageInfo chunk = m_host.Chunk(memory, block);
    block += chunk.numBlocks;
    result = (paging.*operation)(chunk);
  }
  return result;
}

OP_RESULT_E Programmer::Read() {
  auto buffer = std::make_unique<ErasedMemory>(m_host.image().size());
  const OP_RESULT_E result = WalkChunks(&AlgImagePaging::Read, HOST_OP_READ, buffer->bytes());
  if (result == RESULT_PASS) m_read_back = std::move(buffer);
  return result;
}

void Programmer::Insert(const Sockets& sockets) {
  m_host.Insert(sockets);
  m_cut_short = false;
  m_raised.reset();
  m_result = RESULT_PASS;
}

// ---- The whole job ----

void Programmer::RunPowerCycle() {
  bool going = PowerUp();
  for (const Step step : m_job.steps) going = going && Do(step);
  if (m_power_up_begun) PowerDown();
}

bool Programmer::Run() {
  const std::vector<Sockets>& earlier = m_job.earlier_sockets;
  if (!earlier.empty()) m_host.Insert(earlier.front());
  if (!m_cut_short && Initialize()) {
    RunPowerCycle();
    for (size_t next = 1; next <= earlier.size() && !m_raised; ++next) {
      Insert(next < earlier.size() ? earlier[next] : m_job.sockets);
      RunPowerCycle();
    }
  }
  Unload();
  return Passed();
}

// ---- The outcome ----

bool Programmer::Passed(uint32_t socket) const { return !m_cut_short && !m_host.HasFailed(socket); }

bool Programmer::Passed() const {
  return std::ranges::all_of(kAllDuts, [&](Dut dut) { return Passed(SocketOf(dut)); });
}

std::string Programmer::Verdicts() const {
  std::string lines;
  for (uint32_t socket = 1; socket <= kAllDuts.size(); ++socket) {
    if (m_fpga.Chip(DutOf(socket)) == nullptr) continue;
    if (Passed(socket)) {
      lines += Print("socket %u: pass\n", socket);
    } else {
      const std::string why =
          m_host.HasFailed(socket) ? m_host.ReportsOn(socket).front().Describe() : "job cut short";
      lines += Print("socket %u: FAIL (%s)\n", socket, why.c_str());
    }
  }
  return lines;
}

ConstBytes Programmer::read_back() const {
  if (m_read_back == nullptr) return {};
  return m_read_back->bytes().first(size_t{m_job.device.FileBlocks()} * m_job.device.BlockBytes());
}

const NandChip& Programmer::chip(uint32_t socket) const {
  const NandChip* const chip = m_fpga.Chip(DutOf(socket));
  if (chip == nullptr) throw std::out_of_range(Print("socket %u is empty", socket));
  return *chip;
}

}  // namespace sim
