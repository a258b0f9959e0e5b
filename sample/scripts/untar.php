<?php
// Untar script of the sample package. The installer uploads the application file by file and
// never asks this script for anything; it is here because every package carries one.
echo '';
