# The front door. CMake and Ninja do the building; each target first installs the Debian packages it lacks.

BUILD  ?= build
JOBS   ?= $(shell nproc)
FILTER ?= *

BASE_PACKAGES   := g++ cmake ninja-build
SIM_PACKAGES    := $(BASE_PACKAGES) libtomlplusplus-dev
TEST_PACKAGES   := $(SIM_PACKAGES) googletest
CROSS_PACKAGES  := g++-powerpc-linux-gnu
PPC_PACKAGES    := $(TEST_PACKAGES) $(CROSS_PACKAGES) qemu-user

SOURCES = $(shell find algorithm bbm devices embedded include platform sim tests -name '*.cpp' -o -name '*.h')
INSTALL := tools/install-packages
CTEST   := ctest --parallel $(JOBS) --output-on-failure --no-tests=error --timeout 900 --test-dir

export UBSAN_OPTIONS ?= print_stacktrace=1

# $(call compile,BUILD_NAME,TARGETS[,CMAKE_OPTIONS]) configures a build once and brings its targets up to date.
define compile
	@test -f $(BUILD)/$1/build.ninja || cmake -S . -B $(BUILD)/$1 -G Ninja --log-level=WARNING -DNAND_BUILD=$1 $3
	@cmake --build $(BUILD)/$1 --parallel $(JOBS) --target $2
endef
compile_optimised = $(call compile,optimised,$1,-DCMAKE_RUNTIME_OUTPUT_DIRECTORY=$(abspath $(BUILD)))

.PHONY: build run test check check-ppc check-format module bench sweep format clean help
.NOTPARALLEL:
.DELETE_ON_ERROR:

build: ## Build the optimised simulated programmer, build/nandjob
	@$(INSTALL) $(SIM_PACKAGES)
	$(call compile_optimised,nandjob)

run: build build/example/image.bin ## Program four simulated chips with the job examples/skip.toml
	$(BUILD)/nandjob examples/skip.toml

test: check-format build ## Check the format; run every test under the sanitizers and on PowerPC
	@$(INSTALL) $(PPC_PACKAGES) python3
	$(call compile,sanitized,all)
	$(CTEST) $(BUILD)/sanitized
	$(call compile,ppc,all)
	$(CTEST) $(BUILD)/ppc
	tools/compare-builds $(BUILD)/nandjob "qemu-ppc $(BUILD)/ppc/nandjob"

check: ## Run some tests under the sanitizers: make check FILTER='Skip*'
	@$(INSTALL) $(TEST_PACKAGES)
	$(call compile,sanitized,nand_tests)
	$(BUILD)/sanitized/nand_tests --gtest_brief=1 --gtest_filter='$(FILTER)'

check-ppc: ## The same on PowerPC
	@$(INSTALL) $(PPC_PACKAGES)
	$(call compile,ppc,nand_tests)
	qemu-ppc $(BUILD)/ppc/nand_tests --gtest_brief=1 --gtest_filter='$(FILTER)'

module: ## Build and check the controller's load module, build/module/nand_algorithm.elf
	@$(INSTALL) $(BASE_PACKAGES) $(CROSS_PACKAGES) python3
	$(call compile,module,nand_algorithm)
	@tools/check-module $(BUILD)/module/nand_algorithm.elf

bench: ## Measure bus accesses, time and memory of a large job
	@$(INSTALL) $(SIM_PACKAGES)
	$(call compile_optimised,bench)
	$(BUILD)/bench

sweep: ## Run the schemes against hostile settings, devices and bad blocks; some only: SWEEP='--id 0x3F'
	@$(INSTALL) $(TEST_PACKAGES)
	$(call compile,sanitized,nand_sweep)
	$(BUILD)/sanitized/nand_sweep --jobs $(JOBS) $(SWEEP)

format: ## Format the sources
	@$(INSTALL) clang-format
	@clang-format -i $(SOURCES)

check-format: ## Fail if a source is not formatted
	@$(INSTALL) clang-format
	@clang-format --dry-run --Werror $(SOURCES)

clean: ## Remove all that was built
	rm -rf $(BUILD)

help: ## List the targets
	@awk -F ':.*## ' '/^[a-z-]+:.*## / { printf "  make %-13s %s\n", $$1, $$2 }' Makefile
	@echo "JOBS=n limits the parallel jobs (now $(JOBS)); BUILD=folder builds elsewhere."

# examples/skip.toml names this path, wherever BUILD points.
build/example/image.bin: tools/make-image
	@$(INSTALL) python3
	@mkdir -p $(@D)
	tools/make-image --blocks 48 $@
