/**
 * Plupload - multi-runtime File Uploader
 * v2.1.9
 *
 * Copyright 2013, Moxiecode Systems AB
 * Released under GPL License.
 *
 * License: http://www.plupload.com/license
 * Contributing: http://www.plupload.com/contributing
 *
 * Date: 2016-05-15
 */
/**
 * Plupload.js
 *
 * Copyright 2013, Moxiecode Systems AB
 * Released under GPL License.
 *
 * License: http://www.plupload.com/license
 * Contributing: http://www.plupload.com/contributing
 */

/*global mOxie:true */

;(function(window, o, undef) {

var delay = window.setTimeout
, fileFilters = {}
;

/**
 * @module plupload
 * @static
 */
var plupload = {
	/**
	 * Plupload version will be replaced on build.
	 *
	 * @property VERSION
	 * @for Plupload
	 * @static
	 * @final
	 */
	VERSION : '2.1.9',

	/**
	 * The state of the queue before it has started and after it has finished
	 *
	 * @property STOPPED
	 * @static
	 * @final
	 */
	STOPPED : 1,

	/**
	 * Upload process is running
	 *
	 * @property STARTED
	 * @static
	 * @final
	 */
	STARTED : 2,

	QUEUED : 1,
	UPLOADING : 2,
	FAILED : 4,
	DONE : 5,

	// Error constants used by the Error event
	GENERIC_ERROR : -100,
	HTTP_ERROR : -200,
	IO_ERROR : -300,
	SECURITY_ERROR : -400,
	INIT_ERROR : -500,
	FILE_SIZE_ERROR : -600,
	FILE_EXTENSION_ERROR : -601,
	FILE_DUPLICATE_ERROR : -602,
	IMAGE_FORMAT_ERROR : -700,
	MEMORY_ERROR : -701,
	IMAGE_DIMENSIONS_ERROR : -702,

	mimeTypes : o ? o.mimes : {},

	ua: o ? o.ua : {},

	typeOf: function(obj) {
		return ({}).toString.call(obj).match(/\s([a-z|A-Z]+)/)[1].toLowerCase();
	}
};

window.plupload = plupload;

}(window, window.mOxie));
