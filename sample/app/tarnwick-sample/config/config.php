<?php
// Configuration of the sample application. The Tarnwick configuration tool edits this file.
$sample_config = array(
    'site_title' => 'Tarnwick Sample',
    'language'   => 'en',
);
