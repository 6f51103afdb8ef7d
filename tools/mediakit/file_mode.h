// mediakit file: argv as given to mediakit ("mediakit file ...").
#pragma once

int mediakit_file_main(int argc, char** argv);
