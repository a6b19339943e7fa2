# The user's two entry points. Each first installs what it needs (tools/bootstrap.sh).
#   make run    build and run valbench100 natively; its report goes to standard output
#   make test   every test: the native suite and the Windows suite under Wine

.PHONY: run test

run:
	tools/bootstrap.sh run
	cmake --preset native -DBUILD_TESTING=OFF
	cmake --build --preset native --target valbench100 valbench1000
	build/native/bench/valbench100

test:
	tools/bootstrap.sh test
	cmake --workflow --preset native
	cmake --workflow --preset sanitize
	cmake --workflow --preset win32
